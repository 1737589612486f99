// Draft pull request: the repository and head of a draft pull request, read from the remotes and gh's mark.
#include "Services/Cleanup/DraftPullRequest/PullRequestTarget.h"

#include "Models/GitRemoteURL.h"
#include "Services/Cleanup/DraftPullRequest/DraftPullRequestText.h"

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

bool sameText(const std::optional<QString>& left, const std::optional<QString>& right)
{
    return left && right && left->compare(*right, Qt::CaseInsensitive) == 0;
}

} // namespace

QString PullRequestTarget::head(const QString& branch) const
{
    return headOwner ? *headOwner + QLatin1Char(':') + branch : branch;
}

std::optional<QString> PullRequestTarget::hostFor(const CleanupPlan& plan) const
{
    if (host)
        return host;
    // "<owner>/<name>" without a host of its own names a repository on gh's default host.
    if (repository)
        return GitRemoteURL::defaultGitHubHost;
    return DraftPullRequestText::pullRequestHost(plan);
}

QString PullRequestTarget::mergedText(int number)
{
    return QStringLiteral("No draft pull request is opened: this branch's pull request #") + QString::number(number)
        + QStringLiteral(" was merged, and a draft would propose the merged work again.") + stillPushed;
}

QString PullRequestTarget::mergedByStampsText(int number)
{
    return QStringLiteral("No draft pull request is opened: this branch's pull request #") + QString::number(number)
        + QStringLiteral(" was merged, and its commits match this worktree's by author, date and subject. Their content "
                         "was not compared, since this partial clone would have to fetch it, so a draft would likely "
                         "propose the merged work again.")
        + stillPushed;
}

QString PullRequestTarget::unreadBaseText(int number, const QString& branch, const QString& remote, const QString& why)
{
    const QString said = why.trimmed();
    return QStringLiteral("No draft pull request is opened: git could not tell whether this branch's merged pull request #")
        + QString::number(number) + QStringLiteral(" holds the worktree's last commit, since the branch ") + branch
        + QStringLiteral(" as the remote ") + remote
        + QStringLiteral(" holds it now could not be read here, and a draft might propose the merged work again.")
        + (said.isEmpty() ? QString() : QLatin1Char(' ') + said + (said.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".")))
        + stillPushed;
}

QString PullRequestTarget::untoldMergeText(int number)
{
    return QStringLiteral("No draft pull request is opened: git could not tell whether this branch's merged pull request #")
        + QString::number(number)
        + QStringLiteral(" holds the worktree's last commit, and a draft might propose the merged work again.") + stillPushed;
}

QString PullRequestTarget::unnamedForkText(const QString& pushedTo, const QString& project)
{
    return QStringLiteral("No draft pull request is opened: the recovery branch goes to the remote ") + pushedTo
        + QStringLiteral(", and its owner on the host of ") + project
        + QStringLiteral(" cannot be told from the remotes' addresses.") + stillPushed;
}

QString PullRequestTarget::unknownRepositoryText(const QString& source)
{
    return QStringLiteral("No draft pull request is opened: the repository it would be proposed to cannot be told from ")
        + source + QLatin1Char('.') + stillPushed;
}

QString PullRequestTarget::notOnGitHubText(const QString& repository, const std::optional<GitHubRemoteHost>& host)
{
    QString where = QStringLiteral(" is at an address that names no host");
    if (host) {
        where = QStringLiteral(" is on ") + host->named;
        if (host->sshHost)
            where += QStringLiteral(", which ssh reaches as ") + *host->sshHost;
    }
    return QStringLiteral("No draft pull request is opened: the repository it would be proposed to, ") + repository
        + QLatin1Char(',') + where + QStringLiteral(", where gh is not signed in.") + stillPushed;
}

namespace {

// What stopped gh: its own words where it refused, else what the program met.
QString whatStopped(const Failure& failure)
{
    const auto* refused = failure.as<TallowmereError::CommandFailed>();
    if (!refused || refused->exitCode < 0)
        return QLatin1Char(' ') + failure.description();
    const QString said = refused->message.simplified();
    if (said.isEmpty())
        return {};
    return QStringLiteral(" gh said: ") + said + (said.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral("."));
}

const QString mightProposeMergedWork = QStringLiteral(", and a draft might propose merged work again.");

} // namespace

QString PullRequestTarget::unlistedText(const Failure& failure)
{
    return QStringLiteral("No draft pull request is opened: gh could not list this branch's pull requests")
        + mightProposeMergedWork + whatStopped(failure) + stillPushed;
}

QString PullRequestTarget::cutListText(const QString& branch)
{
    return QStringLiteral("No draft pull request is opened: gh's list of the pull requests of branches named ") + branch
        + QStringLiteral(" was cut at its limit and may leave out this branch's own") + mightProposeMergedWork
        + stillPushed;
}

QString PullRequestTarget::unlistedCommitsText(int number, const Failure& failure)
{
    return QStringLiteral("No draft pull request is opened: the last commit of this branch's merged pull request #")
        + QString::number(number)
        + QStringLiteral(" is not in this repository, and gh could not list the commits it holds")
        + mightProposeMergedWork + whatStopped(failure) + stillPushed;
}

QString PullRequestTarget::partlyListedCommitsText(int number, qsizetype count)
{
    return QStringLiteral("No draft pull request is opened: the last commit of this branch's merged pull request #")
        + QString::number(number) + QStringLiteral(" is not in this repository, and none of the ")
        + QString::number(count)
        + QStringLiteral(" commits gh listed for it holds the worktree's last commit, though gh may not list them all")
        + mightProposeMergedWork + stillPushed;
}

std::expected<PullRequestTarget, QString> PullRequestTarget::of(const CleanupPlan& plan,
                                                                const GitHubDefaultRepository& defaultRepository,
                                                                const GitHubDefaultRepository::KnownHosts& knownHosts,
                                                                const GitHubRemoteHost::SshHostNames& sshHostName)
{
    const Worktree& worktree = plan.worktree;
    const GitRemote* pushed = remoteNamed(worktree, plan.remoteName);
    if (!pushed)
        return PullRequestTarget{};

    // The repository proposed to: the one gh takes for the folder, by its mark or its order.
    const auto choice = defaultRepository.choiceAmong(worktree.remotes, knownHosts);
    const GitRemote* baseRemote = choice ? remoteNamed(worktree, choice->remote) : pushed;
    const std::optional<QString> repository = choice ? choice->repository : std::nullopt;
    if (!repository) {
        // Nothing to name; harmless only where gh, left to choose, takes the remote pushed to.
        if (choice && choice->mark && choice->mark->value != QLatin1String("base"))
            return std::unexpected(unknownRepositoryText(QStringLiteral("gh's setting remote.") + choice->mark->remote
                                                         + QStringLiteral(".gh-resolved (") + choice->mark->value
                                                         + QLatin1Char(')')));
        if (baseRemote != pushed)
            return std::unexpected(unnamedForkText(pushed->name, baseRemote->name));
        return PullRequestTarget{};
    }

    // The repository's address: the remote's, or, where gh's mark names its host, that host's.
    const QString projectAddress = GitHubDefaultRepository::addressOf(worktree.remotes, *choice).value_or(QString());

    // Only a GitHub host gh is signed in to serves it, where gh is signed in anywhere. On gh's default
    // host itself, gh's own call meets a missing sign-in, as it always did: gh is not asked first.
    // Where gh is signed in nowhere, its own call meets that; it is still told the host the
    // repository is on, an ssh alias's as ssh takes it, never the one the environment names.
    std::optional<QString> host;
    const bool onDefaultHost = GitRemoteURL::host(projectAddress)
                                   .value_or(QString())
                                   .compare(GitRemoteURL::defaultGitHubHost, Qt::CaseInsensitive) == 0;
    if (!onDefaultHost) {
        const QStringList signedIn = knownHosts ? knownHosts() : QStringList();
        const auto reached = GitHubRemoteHost::of(projectAddress, signedIn, sshHostName);
        if (!signedIn.isEmpty() && (!reached || !reached->signedIn))
            return std::unexpected(notOnGitHubText(*repository, reached));
        if (reached)
            host = reached->toldHost();
    }

    // Pushed to the push address; the project is the repository gh reads from the remote it takes.
    const auto pushedRepository = GitRemoteURL::ownerAndName(pushed->pushURL);
    const auto pushedHost = GitRemoteURL::host(pushed->pushURL);
    const auto projectHost = GitRemoteURL::host(GitHubDefaultRepository::repositoryAddress(*baseRemote).value_or(QString()));
    if (sameText(pushedRepository, repository) && (!projectHost || sameText(pushedHost, projectHost)))
        return PullRequestTarget{repository, std::nullopt, host};
    if (!pushedRepository || !sameText(pushedHost, projectHost))
        return std::unexpected(unnamedForkText(pushed->name, baseRemote->name));
    return PullRequestTarget{repository, pushedRepository->section(QLatin1Char('/'), 0, 0), host};
}
