// Cleanup run: the head and repository of a draft pull request from a fork, read from the remotes.
#include "Services/Cleanup/Run/PullRequestTarget.h"

#include "Models/GitRemoteURL.h"

#include <algorithm>

namespace {

const GitRemote* remoteNamed(const Worktree& worktree, const std::optional<QString>& name)
{
    if (!name)
        return nullptr;
    const auto found = std::ranges::find_if(worktree.remotes, [&](const GitRemote& remote) { return remote.name == *name; });
    return found == worktree.remotes.end() ? nullptr : &*found;
}

const QString stillPushed = QStringLiteral(" The work is still pushed to the recovery branch.");

} // namespace

QString PullRequestTarget::mergedText(int number)
{
    return QStringLiteral("No draft pull request is opened: this branch's pull request #") + QString::number(number)
        + QStringLiteral(" was merged, and a draft would propose the merged work again.") + stillPushed;
}

QString PullRequestTarget::unnamedForkText(const QString& fork, const QString& project)
{
    return QStringLiteral("No draft pull request is opened: the recovery branch goes to the fork ") + fork
        + QStringLiteral(", and its owner on the host of ") + project
        + QStringLiteral(" cannot be told from the remotes' addresses.") + stillPushed;
}

std::optional<QString> PullRequestTarget::withheldReason(const Worktree& worktree)
{
    if (worktree.pullRequest && worktree.pullRequest->state == PullRequestState::merged)
        return mergedText(worktree.pullRequest->number);
    CleanupPlan plan;
    plan.worktree = worktree;
    plan.remoteName = CleanupPlan::pushRemote(worktree);
    const auto target = of(plan);
    return target ? std::nullopt : std::optional(target.error());
}

std::expected<PullRequestTarget, QString> PullRequestTarget::of(const CleanupPlan& plan)
{
    const Worktree& worktree = plan.worktree;
    const std::optional<QString>& project = worktree.tracking.remoteName;
    if (!plan.remoteName || !project || *plan.remoteName == *project)
        return PullRequestTarget{plan.recoveryBranch, std::nullopt};

    const QString& fork = *plan.remoteName;
    const GitRemote* forkRemote = remoteNamed(worktree, fork);
    const GitRemote* projectRemote = remoteNamed(worktree, project);
    const auto unnamed = std::unexpected(unnamedForkText(fork, *project));
    if (!forkRemote || !projectRemote)
        return unnamed;
    // Pushed to the fork's push address; the project is the repository fetched from.
    const auto forkHost = GitRemoteURL::host(forkRemote->pushURL);
    const auto projectHost = GitRemoteURL::host(projectRemote->fetchURL);
    const auto forkRepository = GitRemoteURL::ownerAndName(forkRemote->pushURL);
    const auto projectRepository = GitRemoteURL::ownerAndName(projectRemote->fetchURL);
    if (!forkHost || !projectHost || forkHost->compare(*projectHost, Qt::CaseInsensitive) != 0 || !forkRepository
        || !projectRepository)
        return unnamed;
    const QString owner = forkRepository->section(QLatin1Char('/'), 0, 0);
    return PullRequestTarget{owner + QLatin1Char(':') + plan.recoveryBranch, *projectRepository};
}
