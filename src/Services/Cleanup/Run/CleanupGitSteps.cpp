// Cleanup run: runs each step's git once with its own time-out and names what git refused.
#include "Services/Cleanup/Run/CleanupGitSteps.h"

#include "Services/Cleanup/RemovalChecks/RemovalExcludes.h"
#include "Services/Cleanup/Run/CommitIdentity.h"
#include "Services/Cleanup/Run/CommitSigning.h"
#include "Services/Cleanup/Run/CommitWriteFailure.h"
#include "Services/Cleanup/Run/PushFailure.h"

#include "Shared/Foundation/ParallelWork.h"
#include "Shared/Foundation/PathBytes.h"
#include "Shared/Foundation/StandardizedPath.h"
#include "Shared/Formatting/CredentialMasking.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr Seconds queryTimeout = 20s;
constexpr Seconds createTimeout = 60s;
constexpr Seconds switchTimeout = 30s;
constexpr Seconds stageTimeout = 120s;
constexpr Seconds stagedDiffTimeout = 120s;
constexpr Seconds commitTimeout = 180s;
constexpr Seconds remoteQueryTimeout = 60s;
constexpr Seconds removeTimeout = 180s;

const QString unknownCommit = QStringLiteral("unknown");
const QString noRemote = QStringLiteral("none");

} // namespace

CleanupGitSteps::CleanupGitSteps(GitCommandRunner git, WorktreeListing listWorktrees, Seconds pushLimit)
    : m_git(std::move(git)), m_listWorktrees(std::move(listWorktrees)), m_pushLimit(pushLimit)
{
}

Result<QString> CleanupGitSteps::createRecoveryBranch(const CleanupPlan& plan) const
{
    const QString& branch = plan.recoveryBranch;
    const QString& worktree = plan.worktree.path;
    const QString localRef = QStringLiteral("refs/heads/") + branch;
    const QStringList create{QStringLiteral("switch"), QStringLiteral("--create"), branch};
    // Moving onto the recovery branch is not a checkout of the user's: it changes no file, and a
    // post-checkout hook (a dependency install, say) could outlast the step. No hook runs for it;
    // git finds none in a folder that cannot hold any.
    const GitCommandRunner switching = m_git.withConfigEntries({{QStringLiteral("core.hooksPath"), QStringLiteral("/dev/null")}});

    if (!m_git.succeeds({QStringLiteral("show-ref"), QStringLiteral("--verify"), QStringLiteral("--quiet"), localRef},
                        worktree, queryTimeout)) {
        if (auto created = switching.runChecked(create, worktree, createTimeout); !created)
            return std::unexpected(created.error());
        return branch;
    }

    const auto current = m_git.optionalString(
        {QStringLiteral("symbolic-ref"), QStringLiteral("--quiet"), QStringLiteral("--short"), QStringLiteral("HEAD")},
        worktree, queryTimeout);
    if (current == branch)
        return branch;

    // Switching keeps uncommitted changes but moves HEAD: only a branch at HEAD's own commit keeps
    // the worktree's commits on the branch that is pushed.
    const auto tip = m_git.optionalString(
        {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"), localRef + QStringLiteral("^{commit}")},
        worktree, queryTimeout);
    const auto head = m_git.optionalString(
        {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"), QStringLiteral("HEAD^{commit}")},
        worktree, queryTimeout);
    if (tip && head && *tip == *head) {
        if (auto switched = switching.runChecked({QStringLiteral("switch"), branch}, worktree, switchTimeout); !switched)
            return std::unexpected(switched.error());
        return branch;
    }

    // Git refuses to create a branch whose name is taken and changes nothing; should the branch
    // have gone in the meantime, it is created at HEAD, which is what was wanted.
    auto created = switching.runChecked(create, worktree, createTimeout);
    if (created)
        return branch;
    if (const auto* refused = created.error().as<TallowmereError::CommandFailed>();
        refused && refused->exitCode != -1) {
        const QString explanation = QStringLiteral(
            "The branch %1 already exists at another commit than this worktree's HEAD; switching to it would "
            "leave the worktree's own commits off the recovery branch, so nothing was changed.")
                                        .arg(branch);
        const QString message = refused->message.isEmpty() ? explanation : refused->message + QLatin1Char('\n') + explanation;
        return std::unexpected(Failure(TallowmereError::commandFailed(refused->command, refused->exitCode, message)));
    }
    return std::unexpected(created.error());
}

bool CleanupGitSteps::recoveryBranchExists(const CleanupPlan& plan) const
{
    return m_git.succeeds({QStringLiteral("show-ref"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                           QStringLiteral("refs/heads/") + plan.recoveryBranch},
                          plan.worktree.path, queryTimeout);
}

Result<void> CleanupGitSteps::stage(const QStringList& paths, const QString& folder) const
{
    // The paths travel on standard input, each ended by a zero byte: no path is ever read as an
    // option, none needs quoting, and no list is too long for an argument vector. Each goes back
    // as the bytes git reported, UTF-8 or not.
    QByteArray input;
    for (const QString& path : paths) {
        input += PathBytes::encode(path);
        input += '\0';
    }
    const QStringList arguments{QStringLiteral("--literal-pathspecs"), QStringLiteral("add"),
                                QStringLiteral("--pathspec-from-file=-"), QStringLiteral("--pathspec-file-nul")};
    if (auto staged = m_git.runCheckedWithInput(arguments, input, folder, stageTimeout); !staged)
        return std::unexpected(staged.error());
    return {};
}

Result<void> CleanupGitSteps::commit(const CleanupPlan& plan, const std::optional<QString>& message) const
{
    const auto result = m_git.run({QStringLiteral("commit"), QStringLiteral("--message"), message.value_or(plan.commitMessage)},
                                  plan.worktree.path, commitTimeout);
    if (!result) {
        // The runner names a command by its first arguments, here the whole message.
        const QString step = QStringLiteral("git commit");
        if (const auto* timedOut = result.error().as<TallowmereError::CommandTimedOut>())
            return std::unexpected(Failure(TallowmereError::commandTimedOut(step, timedOut->seconds)));
        if (const auto* failed = result.error().as<TallowmereError::CommandFailed>())
            return std::unexpected(Failure(TallowmereError::commandFailed(step, failed->exitCode, failed->message)));
        return std::unexpected(result.error());
    }
    if (result->exitCode == 0)
        return {};

    const QString& error = result->standardError;
    const QString lowered = error.toLower();
    // Git checks the author before any hook runs: no hook is to blame.
    if (const auto missing = CommitIdentity::missingIdentityText(error))
        return std::unexpected(Failure(TallowmereError::commandFailed(QStringLiteral("git commit"), result->exitCode, *missing)));
    if (lowered.contains(QLatin1String("nothing to commit")))
        return std::unexpected(Failure(TallowmereError::nothingToCommit()));
    // Git also says "failed to write commit object" when it could not write it: that names no signing.
    if (const auto unwritable = CommitWriteFailure::text(error))
        return std::unexpected(Failure(TallowmereError::commandFailed(QStringLiteral("git commit"), result->exitCode, *unwritable)));
    if (const auto signing = CommitSigning::failureText(m_git, plan.worktree.path, error))
        return std::unexpected(Failure(TallowmereError::commitSigningFailed(*signing)));
    // git explains a commit it found nothing for on its standard output ("no changes added to
    // commit", a submodule with untracked content): without it the failure would say nothing.
    return std::unexpected(Failure(TallowmereError::commitHookFailed(error.isEmpty() ? result->trimmedOutput() : error)));
}

Result<bool> CleanupGitSteps::hasStagedChanges(const QString& worktree) const
{
    const QStringList arguments{QStringLiteral("diff"),          QStringLiteral("--cached"),
                                QStringLiteral("--quiet"),       QStringLiteral("--ignore-submodules=none"),
                                QStringLiteral("--no-ext-diff"), QStringLiteral("--no-textconv")};
    const auto result = m_git.run(arguments, worktree, stagedDiffTimeout);
    if (!result)
        return std::unexpected(result.error());
    if (result->exitCode == 0 || result->exitCode == 1)
        return result->exitCode == 1;
    return std::unexpected(Failure(TallowmereError::commandFailed(QStringLiteral("git ") + arguments.join(QLatin1Char(' ')),
                                                                  result->exitCode, result->standardError)));
}

Result<void> CleanupGitSteps::push(const CleanupPlan& plan, const QString& branch, std::optional<QuietWatch> watch) const
{
    if (!plan.remoteName)
        return std::unexpected(Failure(TallowmereError::unsupportedRemote(noRemote)));
    const QString& remote = *plan.remoteName;
    const QString& worktree = plan.worktree.path;

    const auto localHead = m_git.optionalString({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, worktree, queryTimeout);
    const auto addresses = PushAddresses::of(m_git, remote, worktree);
    if (!addresses)
        return std::unexpected(addresses.error());
    const QList<std::optional<QString>> commits = remoteCommits(plan, remote, branch, *addresses);
    bool everywhere = true;
    for (const std::optional<QString>& remoteCommit : commits) {
        if (!remoteCommit) {
            everywhere = false;
            continue;
        }
        if (!localHead || *localHead != *remoteCommit)
            return std::unexpected(
                Failure(TallowmereError::remoteBranchCollision(branch, *remoteCommit, localHead.value_or(unknownCommit))));
    }
    if (everywhere)
        return {};

    // No "+" in the refspec and no force option: a branch that appeared on the remote meanwhile is
    // only ever fast-forwarded, never replaced. The refspec names the branch in full, so no tag or
    // remote branch of the same name is taken for it, and it outranks `remote.<name>.push` and
    // `push.default`; the options outrank `push.followTags` (which would publish the user's tags)
    // and `push.recurseSubmodules` / `submodule.recurse` (which would push submodules' commits).
    // "--progress" tells, while it runs, how far the push got (see PushProgress), and, once it
    // failed, whether git had begun to send past the pre-push hook (`PushFailure`); its lines are
    // left out of what git is said to have said.
    const QString ref = QStringLiteral("refs/heads/") + branch;
    const QStringList arguments{QStringLiteral("push"), QStringLiteral("--progress"), QStringLiteral("--no-follow-tags"),
                                QStringLiteral("--recurse-submodules=no"), QStringLiteral("--set-upstream"),
                                QStringLiteral("--"), remote,
                                ref + QLatin1Char(':') + ref};
    // What git had written when the limit ended it tells whether it had begun to send.
    auto written = std::make_shared<QByteArray>();
    if (watch) {
        watch->told = [told = std::move(watch->told), written](const QByteArray& errorSoFar, bool quiet) {
            *written = errorSoFar;
            if (told)
                told(errorSoFar, quiet);
        };
    }
    const auto pushed = watch ? m_git.runWatched(arguments, worktree, m_pushLimit, std::move(*watch))
                              : m_git.run(arguments, worktree, m_pushLimit, /*usesNetwork=*/true);
    if (auto failure = PushFailure::of(pushed, *written, *addresses, m_git, worktree))
        return std::unexpected(*failure);
    return {};
}

std::optional<QString> CleanupGitSteps::pushDestination(const CleanupPlan& plan) const
{
    if (!plan.remoteName)
        return std::nullopt;
    const auto addresses = PushAddresses::of(m_git, *plan.remoteName, plan.worktree.path);
    if (!addresses)
        return plan.remoteName;
    const QStringList& urls = addresses->pushURLs.isEmpty() ? addresses->fetchURLs : addresses->pushURLs;
    if (urls.isEmpty())
        return plan.remoteName;
    return *plan.remoteName + QStringLiteral(" (") + CredentialMasking::masked(urls.join(QStringLiteral(", "))) + QLatin1Char(')');
}

QList<std::optional<QString>> CleanupGitSteps::remoteCommits(const CleanupPlan& plan, const QString& remote,
                                                            const QString& branch,
                                                            const std::optional<PushAddresses>& addresses) const
{
    QList<std::optional<QString>> commits;
    for (const RemoteBranchAnswer& answer : remoteBranchAnswers(plan, remote, branch, remoteQueryTimeout, addresses))
        commits.append(answer.value_or(std::nullopt));
    return commits;
}

QList<CleanupGitSteps::RemoteBranchAnswer> CleanupGitSteps::remoteBranchAnswers(const CleanupPlan& plan, const QString& remote,
                                                                               const QString& branch, Seconds timeout,
                                                                               const std::optional<PushAddresses>& addresses) const
{
    // Asked once more after the worktree was removed; git cannot run in a folder that is gone, and
    // the repository's main folder knows the same remotes.
    const QString directory = QFileInfo::exists(plan.worktree.path) ? plan.worktree.path : plan.worktree.repositoryRoot;
    // git matches the name against the tail of every branch, so "x/<branch>" is listed as well:
    // only the branch of exactly that name counts.
    const QString wanted = QStringLiteral("refs/heads/") + branch;
    const auto ask = [&](const QString& target) -> RemoteBranchAnswer {
        // Asked as the push went: never an option, no prompt, no password dialog.
        const auto listed = m_git.run({QStringLiteral("ls-remote"), QStringLiteral("--heads"), QStringLiteral("--"),
                                       target, branch},
                                      directory, timeout, /*usesNetwork=*/true);
        if (const auto failure = RemoteFailure::of(listed))
            return std::unexpected(*failure);
        for (const QString& line : listed->outputString().trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList pieces = line.trimmed().split(QLatin1Char('\t'), Qt::SkipEmptyParts);
            if (pieces.size() == 2 && pieces[1] == wanted)
                return pieces[0];
        }
        return std::nullopt;
    };
    // Every place is asked at once: places that do not answer cost together what one does.
    const auto read = addresses ? Result<PushAddresses>(*addresses) : PushAddresses::of(m_git, remote, directory);
    // Where git cannot tell where the push went, no place is known to hold the branch.
    if (!read)
        return {RemoteBranchAnswer(std::unexpected(RemoteFailure{RemoteFailure::Kind::other, read.error().description()}))};
    const QStringList targets = read->targets();
    std::vector<RemoteBranchAnswer> answers(size_t(targets.size()));
    runInParallel(answers.size(), answers.size(), [&](size_t index) { answers[index] = ask(targets[qsizetype(index)]); });
    return QList<RemoteBranchAnswer>(answers.cbegin(), answers.cend());
}

std::optional<QString> CleanupGitSteps::remoteSHA(const CleanupPlan& plan, const QString& remote,
                                                  const QString& branch) const
{
    const QList<std::optional<QString>> commits = remoteCommits(plan, remote, branch);
    if (commits.isEmpty() || std::ranges::any_of(commits, [&](const auto& commit) { return commit != commits.first(); }))
        return std::nullopt;
    return commits.first();
}

Result<void> CleanupGitSteps::verifyRemote(const CleanupPlan& plan, const QString& branch,
                                           const std::optional<QString>& expectedSHA) const
{
    if (!plan.remoteName)
        return {};
    // Every place the push went must hold the branch: with push URLs of its own, a remote is
    // pushed to there and not where it is fetched from.
    const QList<std::optional<QString>> commits = remoteCommits(plan, *plan.remoteName, branch);
    if (commits.isEmpty())
        return std::unexpected(Failure(TallowmereError::remoteVerificationFailed(branch)));
    for (const std::optional<QString>& remoteCommit : commits) {
        if (!remoteCommit)
            return std::unexpected(Failure(TallowmereError::remoteVerificationFailed(branch)));
        if (expectedSHA && *remoteCommit != *expectedSHA)
            return std::unexpected(Failure(TallowmereError::remoteBranchCollision(branch, *remoteCommit, *expectedSHA)));
    }
    return {};
}

Result<void> CleanupGitSteps::removeWorktree(const CleanupPlan& plan, const QStringList& keptUntracked) const
{
    QStringList arguments{QStringLiteral("worktree"), QStringLiteral("remove"), plan.worktree.path};
    std::optional<RemovalExcludes> excludes;
    if (!keptUntracked.isEmpty()) {
        auto written = RemovalExcludes::write(m_git, plan.worktree.path, keptUntracked);
        if (!written)
            return std::unexpected(written.error());
        excludes = std::move(*written);
        arguments = excludes->gitOptions() + arguments;
    }
    // Run from the main folder: the worktree being removed is no place to run git from.
    const auto result = m_git.run(arguments, plan.worktree.repositoryRoot, removeTimeout);
    if (!result)
        return std::unexpected(result.error());
    if (result->exitCode != 0)
        return std::unexpected(
            Failure(TallowmereError::worktreeRemovalFailed(plan.worktree.path, result->standardError)));
    return {};
}

Result<void> CleanupGitSteps::verifyRemoval(const CleanupPlan& plan) const
{
    const QString& path = plan.worktree.path;
    // A dangling symbolic link counts as something left behind.
    const QFileInfo leftover(path);
    if (leftover.exists() || leftover.isSymLink())
        return std::unexpected(
            Failure(TallowmereError::worktreeRemovalFailed(path, QStringLiteral("The directory is still present."))));

    // A listing that fails proves nothing either way; the folder is gone, which is what matters.
    const auto entries = m_listWorktrees ? m_listWorktrees(plan.worktree.repositoryRoot)
                                         : Result<QList<GitWorktreeEntry>>(QList<GitWorktreeEntry>{});
    if (!entries)
        return {};
    const QString standardized = StandardizedPath::of(path);
    for (const GitWorktreeEntry& entry : *entries) {
        if (StandardizedPath::of(entry.path) == standardized)
            return std::unexpected(
                Failure(TallowmereError::worktreeRemovalFailed(path, QStringLiteral("Git still lists the worktree."))));
    }
    return {};
}
