// Cleanup run: reads gh's mark, asks gh for the branch's pull requests, asks git what holds HEAD.
#include "Services/Cleanup/Run/DraftPullRequestCheck.h"

#include "Services/Cleanup/CleanupPlan.h"
#include "Services/Cleanup/Run/DraftPullRequestText.h"
#include "Services/GitHub/BranchPullRequests.h"

#include <QRegularExpression>

#include <chrono>

namespace {

using namespace std::chrono_literals;

constexpr auto AncestryTimeout = 20s;

bool isCommitName(const QString& text)
{
    static const QRegularExpression hexadecimal(QStringLiteral("^([0-9a-fA-F]{40}|[0-9a-fA-F]{64})$"));
    return hexadecimal.match(text).hasMatch();
}

} // namespace

std::optional<bool> DraftPullRequestCheck::holdsHead(const GitCommandRunner& git, const QString& folder,
                                                     const PullRequestInfo& pullRequest, const QString& head)
{
    if (!pullRequest.headRefOid)
        return true;
    const QString& last = *pullRequest.headRefOid;
    if (last.compare(head, Qt::CaseInsensitive) == 0)
        return true;
    // Told by gh, not by the repository: only a commit name is handed to git.
    if (!isCommitName(last) || !isCommitName(head))
        return false;
    const auto asked = git.run({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), head, last}, folder,
                               AncestryTimeout);
    if (asked && (asked->exitCode == 0 || asked->exitCode == 1))
        return asked->exitCode == 0;
    // Git fails for a commit this repository lacks: new work here is in no such pull request.
    // Any other failure leaves it untold.
    const auto lacks = git.run({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                                last + QStringLiteral("^{commit}")},
                               folder, AncestryTimeout);
    if (asked && lacks && lacks->exitCode == 1)
        return false;
    return std::nullopt;
}

QString DraftPullRequestCheck::waitingText(const QString& branch, const std::optional<QString>& repository)
{
    return QStringLiteral("Asking gh for the pull requests of the branch ") + branch
        + (repository ? QStringLiteral(" in ") + *repository : QString()) + QChar(0x2026);
}

DraftPullRequestCheck::Verdict DraftPullRequestCheck::judged(const GitCommandRunner& git, GitHubServicing* github,
                                                             const Worktree& reviewed, const std::optional<QString>& head,
                                                             const Asking& asking)
{
    CleanupPlan plan;
    plan.worktree = reviewed;
    plan.remoteName = CleanupPlan::pushRemote(reviewed);
    const auto defaultRepository = GitHubDefaultRepository::read(git, reviewed.path, asking.stop);
    std::expected<PullRequestTarget, QString> target = std::unexpected(PullRequestTarget::unknownRepositoryText(
        QStringLiteral("the repository's settings, which git could not read")));
    // The hosts gh is signed in to, asked only where the remotes' hosts differ.
    const auto knownHosts = [&] { return github ? github->status(asking.stop).authenticatedHosts : QStringList(); };
    if (defaultRepository)
        target = PullRequestTarget::of(plan, *defaultRepository, knownHosts);

    // gh lists every fork's branch of that name: only one from the repository the branch is pushed
    // to is this branch's, as gh itself finds it.
    const auto owner = plan.remoteName ? GitHubDefaultRepository::pushedOwner(reviewed.remotes, *plan.remoteName)
                                       : std::nullopt;
    QList<PullRequestInfo> known;
    if (reviewed.pullRequest)
        known.append(*reviewed.pullRequest);
    if (target && asking.asksGitHub && github && reviewed.branch) {
        if (asking.waitingFor)
            asking.waitingFor(waitingText(*reviewed.branch, target->repository));
        const auto listed = github->pullRequests(*reviewed.branch, reviewed.path, DraftPullRequestText::pullRequestHost(plan),
                                                 target->repository, asking.stop);
        if (listed)
            known.append(*listed);
    }
    known = BranchPullRequests::ownedBy(known, owner);
    if (head) {
        for (const PullRequestInfo& pullRequest : known) {
            if (pullRequest.state != PullRequestState::merged)
                continue;
            const std::optional<bool> holds = holdsHead(git, reviewed.path, pullRequest, *head);
            if (!holds)
                return {std::nullopt, PullRequestTarget::untoldMergeText(pullRequest.number)};
            if (*holds)
                return {std::nullopt, PullRequestTarget::mergedText(pullRequest.number)};
        }
    }
    if (!target)
        return {std::nullopt, target.error()};
    return {*target, std::nullopt};
}
