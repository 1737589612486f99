// Cleanup run: the repository and head of a draft pull request, read from the remotes and gh's mark.
#include "Services/Cleanup/Run/PullRequestTarget.h"

#include "Models/GitRemoteURL.h"
#include "Shared/Formatting/CredentialMasking.h"

#include <algorithm>

namespace {

const GitRemote* remoteNamed(const Worktree& worktree, const std::optional<QString>& name)
{
    if (!name)
        return nullptr;
    // Matches names exactly, case included, and returns the first remote with that name. An absent
    // name or a name no remote has both give null.
    const auto found = std::ranges::find_if(worktree.remotes, [&](const GitRemote& remote) { return remote.name == *name; });
    return found == worktree.remotes.end() ? nullptr : &*found;
}

// The leading space lets this sentence follow a message that already ends with a full stop.
const QString stillPushed = QStringLiteral(" The work is still pushed to the recovery branch.");

// A repository as gh's mark names it: "<owner>/<name>", or with its host in front.
std::optional<QString> markedRepository(const QString& value)
{
    // An example: "owner/app" splits into two parts and "host/owner/app" into three. Either way
    // the last two parts are joined again, so both give "owner/app". Any other count, or an empty
    // part as in "owner//app", gives nothing.
    const QStringList parts = value.split(QLatin1Char('/'));
    if ((parts.size() != 2 && parts.size() != 3) || std::ranges::any_of(parts, &QString::isEmpty))
        return std::nullopt;
    return parts.mid(parts.size() - 2).join(QLatin1Char('/'));
}

bool sameText(const std::optional<QString>& left, const std::optional<QString>& right)
{
    // Both values must be present, so two absent values never count as the same. Repository names
    // and hosts compare without regard to case.
    return left && right && left->compare(*right, Qt::CaseInsensitive) == 0;
}

QString remoteSource(const GitRemote& remote)
{
    // The fetch address is masked before it appears in a message, because a remote's URL can carry
    // sign-in details.
    return QStringLiteral("the address of the remote ") + remote.name + QStringLiteral(" (")
        + CredentialMasking::masked(remote.fetchURL) + QLatin1Char(')');
}

} // namespace

QString PullRequestTarget::head(const QString& branch) const
{
    // An example: with headOwner "me" and branch "fix" the head is "me:fix". Without an owner it
    // is just "fix".
    return headOwner ? *headOwner + QLatin1Char(':') + branch : branch;
}

QString PullRequestTarget::mergedText(int number)
{
    return QStringLiteral("No draft pull request is opened: this branch's pull request #") + QString::number(number)
        + QStringLiteral(" was merged, and a draft would propose the merged work again.") + stillPushed;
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

namespace {

// What stopped gh: its own words where it refused, else what the program met.
QString whatStopped(const Failure& failure)
{
    const auto* refused = failure.as<TallowmereError::CommandFailed>();
    // This covers anything other than gh running and refusing, including a negative exit code. The
    // failure's own description is used, behind a space so it follows the sentence before it.
    if (!refused || refused->exitCode < 0)
        return QLatin1Char(' ') + failure.description();
    const QString said = refused->message.simplified();
    // gh exited with a refusal but printed nothing, so the message adds no words of its own.
    if (said.isEmpty())
        return {};
    // A full stop is added only when gh's words lack one, so the text never ends in "..".
    return QStringLiteral(" gh said: ") + said + (said.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral("."));
}

// This starts with a comma because it finishes the sentence it is appended to, before whatStopped
// adds its own.
const QString mightProposeMergedWork = QStringLiteral(", and a draft might propose merged work again.");

} // namespace

QString PullRequestTarget::unlistedText(const Failure& failure)
{
    return QStringLiteral("No draft pull request is opened: gh could not list this branch's pull requests")
        + mightProposeMergedWork + whatStopped(failure) + stillPushed;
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
                                                                const GitHubDefaultRepository& defaultRepository)
{
    const Worktree& worktree = plan.worktree;
    const GitRemote* pushed = remoteNamed(worktree, plan.remoteName);
    // With no remote recorded as pushed to, the target is left at its defaults: no repository and
    // no head owner.
    if (!pushed)
        return PullRequestTarget{};

    // The repository proposed to: by gh's mark, else that of the remote the default branch comes from.
    const GitRemote* baseRemote = nullptr;
    std::optional<QString> repository;
    std::optional<QString> markSource;
    // A mark whose value is "base" counts as having no named repository. It still chooses the base
    // remote in the else branch, as the remote that carries the mark.
    if (const auto mark = defaultRepository.markIn(worktree.remotes); mark && mark->value != QLatin1String("base")) {
        baseRemote = remoteNamed(worktree, mark->remote);
        repository = markedRepository(mark->value);
        // markSource is set only on this path. Later, an unreadable mark is reported as the mark
        // itself rather than as a remote's address.
        markSource = QStringLiteral("gh's setting remote.") + mark->remote + QStringLiteral(".gh-resolved (") + mark->value
            + QLatin1Char(')');
    } else {
        // The base remote is chosen in order: the remote carrying a "base" mark, then the tracking
        // remote, then the remote pushed to. After this, baseRemote is never null on this path.
        baseRemote = mark ? remoteNamed(worktree, mark->remote) : remoteNamed(worktree, worktree.tracking.remoteName);
        if (!baseRemote)
            baseRemote = pushed;
        repository = GitRemoteURL::ownerAndName(baseRemote->fetchURL);
    }
    if (!repository) {
        // Nothing to name; harmless only where gh, left to choose, takes the remote pushed to.
        if (markSource)
            return std::unexpected(unknownRepositoryText(*markSource));
        // A base remote other than the one pushed to means a fork. Its pull request would need the
        // project named, and the project cannot be named here.
        if (baseRemote != pushed)
            return std::unexpected(unnamedForkText(pushed->name, baseRemote->name));
        // When gh would pick the pushed remote by itself, no repository needs naming and the plain
        // default target is right.
        if (defaultRepository.remoteGhTakes(worktree.remotes) == pushed->name)
            return PullRequestTarget{};
        return std::unexpected(unknownRepositoryText(remoteSource(*baseRemote)));
    }

    // Pushed to the push address; the project is the repository fetched from.
    const auto pushedRepository = GitRemoteURL::ownerAndName(pushed->pushURL);
    const auto pushedHost = GitRemoteURL::host(pushed->pushURL);
    // baseRemote can still be null here if the mark names a remote the worktree does not list.
    // projectHost is then absent.
    const auto projectHost = baseRemote ? GitRemoteURL::host(baseRemote->fetchURL) : std::nullopt;
    // A push to the project's own repository becomes a plain branch, with the repository named and
    // no head owner. If the project's host is unknown, the host check is skipped.
    if (sameText(pushedRepository, repository) && (!projectHost || sameText(pushedHost, projectHost)))
        return PullRequestTarget{repository, std::nullopt};
    // If the pushed repository cannot be read, or its host does not match the project's, the
    // fork's owner is unknown. An absent project host never matches here.
    if (!pushedRepository || !sameText(pushedHost, projectHost))
        return std::unexpected(unnamedForkText(pushed->name, baseRemote ? baseRemote->name : pushed->name));
    // The head owner is the part before the first slash. An example: a pushed repository of
    // "me/app" gives the owner "me", so the head becomes "me:<branch>".
    return PullRequestTarget{repository, pushedRepository->section(QLatin1Char('/'), 0, 0)};
}
