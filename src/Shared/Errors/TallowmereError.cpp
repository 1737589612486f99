#include "Shared/Errors/TallowmereError.h"

#include "Shared/Formatting/ByteFormatting.h"

#include <algorithm>
#include <cmath>

namespace {

QString shortSHA(const QString& sha) { return sha.left(7); }

QString wholeSeconds(double seconds)
{
    if (!std::isfinite(seconds))
        return QStringLiteral("0");
    return QString::number(static_cast<long long>(std::trunc(std::clamp(seconds, -9.0e18, 9.0e18))));
}

template <class... Fs> struct Overloaded : Fs... { using Fs::operator()...; };

} // namespace

QString TallowmereError::errorDescription() const
{
    using S = QString;
    return std::visit(Overloaded{
        [](const GitHubCLINotAuthenticated& e) { return S("The GitHub CLI is not signed in to ") + e.host + "."; },
        [](const UnsupportedRemote& e) { return S("This repository uses a remote Tallowmere cannot work with: ") + e.url; },
        [](const PermissionDenied& e) { return S("Tallowmere is not allowed to read ") + e.path + "."; },
        [](const PathMissing& e) { return e.path + S(" no longer exists."); },
        [](const StalePath& e) { return e.path + S(" moved or was deleted since the last scan."); },
        [](const CommandTimedOut& e) { return e.command + S(" did not finish within ") + wholeSeconds(e.seconds) + S(" seconds."); },
        [](const CommandFailed& e) { return e.command + S(" failed with exit code ") + S::number(e.exitCode) + S(". ") + e.message; },
        [](const RepositoryUnreadable& e) { return S("The Git repository at ") + e.path + S(" could not be read. ") + e.message; },
        [](const WorktreeLocked& e) {
            if (!e.reason || e.reason->isEmpty())
                return S("The worktree at ") + e.path + S(" is locked.");
            return S("The worktree at ") + e.path + S(" is locked: ") + *e.reason;
        },
        [](const WorktreeActive& e) { return S("The worktree at ") + e.path + S(" looks active. ") + e.reason; },
        [](const WorktreeChangedAfterReview& e) { return S("The worktree at ") + e.path + S(" changed after you reviewed it."); },
        [](const UnresolvedConflicts& e) { return S("The worktree at ") + e.path + S(" has unresolved merge conflicts."); },
        [](const OperationInProgress& e) { return S("A ") + e.operation + S(" is in progress at ") + e.path + S("."); },
        [](const CommitHookFailed& e) { return S("A commit hook stopped the preservation commit. ") + e.message; },
        [](const CommitSigningFailed& e) { return S("Commit signing failed. ") + e.message; },
        [](const PushRejected& e) { return S("The push was rejected. ") + e.message; },
        [](const PushFailed& e) { return S("The push failed: ") + e.message; },
        [](const RemoteBranchCollision& e) {
            return S("The remote branch ") + e.branch + S(" points at ") + shortSHA(e.remoteSHA)
                + S(" but the local commit is ") + shortSHA(e.localSHA) + S(".");
        },
        [](const RemoteVerificationFailed& e) { return S("Tallowmere could not confirm that ") + e.branch + S(" exists on the remote."); },
        [](const PullRequestCreationFailed& e) { return S("The draft pull request could not be created. ") + e.message; },
        [](const WorktreeRemovalFailed& e) { return S("Git refused to remove the worktree at ") + e.path + S(". ") + e.message; },
        [](const InsufficientTemporaryStorage& e) {
            return S("Preserving local files needs ") + ByteFormatting::string(e.requiredBytes) + S(" but only ")
                + ByteFormatting::string(e.availableBytes) + S(" is free.");
        },
        [](const RecoveryVaultFailure& e) { return S("The Recovery Vault could not store the files. ") + e.message; },
        [](const GitNotInstalled&) { return S("Git was not found on this computer."); },
        [](const GitHubCLINotInstalled&) { return S("The GitHub CLI (gh) was not found."); },
        [](const Offline&) { return S("Tallowmere could not reach the network."); },
        [](const NothingToCommit&) { return S("There was nothing to preserve."); },
        [](const NotificationPermissionDenied&) { return S("Notifications are turned off for Tallowmere."); },
        [](const Cancelled&) { return S("The operation was cancelled."); },
        [](const RecoveryVaultRestoreFailed& e) { return e.path + S(" could not be restored. ") + e.reason; },
    }, m_case);
}

std::optional<QString> TallowmereError::recoverySuggestion() const
{
    using S = QString;
    using R = std::optional<QString>;
    static const S openInTerminal = S("Open the repository in Terminal and check its state.");
    static const S removeStale = S("Remove the stale entry or pick the folder again.");
    return std::visit(Overloaded{
        [](const GitHubCLINotAuthenticated& e) -> R { return S("Run: gh auth login --hostname ") + e.host; },
        [](const UnsupportedRemote&) -> R { return S("Preservation requires a writable Git remote. You can still review this worktree manually."); },
        [](const PermissionDenied& e) -> R {
            return S("Grant access to ") + e.path
                + S(", or remove it from Watched Folders.");
        },
        [](const PathMissing&) -> R { return removeStale; },
        [](const StalePath&) -> R { return removeStale; },
        [](const CommandTimedOut&) -> R { return S("Retry. If it keeps happening, the repository may be very large or the remote unreachable."); },
        [](const CommandFailed&) -> R { return openInTerminal; },
        [](const RepositoryUnreadable&) -> R { return openInTerminal; },
        [](const WorktreeLocked&) -> R { return S("Unlock it with: git worktree unlock <path>"); },
        [](const WorktreeActive&) -> R { return S("Close the editor, terminal, or agent using it and refresh."); },
        [](const WorktreeChangedAfterReview&) -> R { return S("Review the worktree again. Tallowmere stopped before touching anything."); },
        [](const UnresolvedConflicts&) -> R { return S("Resolve the conflicts, or finish the merge, then refresh."); },
        [](const OperationInProgress&) -> R { return S("Finish or abort the operation in Terminal first."); },
        [](const CommitHookFailed&) -> R { return S("Fix the hook, or commit manually. Tallowmere never bypasses hooks."); },
        [](const CommitSigningFailed&) -> R { return S("Check your signing key configuration, then retry."); },
        [](const PushRejected&) -> R { return S("Pull or choose a different recovery branch name. Tallowmere never force-pushes."); },
        [](const PushFailed&) -> R { return S("Nothing was deleted. Check your access to the remote, then retry."); },
        [](const RemoteBranchCollision&) -> R { return S("Choose a different recovery branch name."); },
        [](const RemoteVerificationFailed&) -> R { return S("Nothing was deleted. Check network access and retry."); },
        [](const PullRequestCreationFailed&) -> R { return S("Your work is already pushed. Open the branch on GitHub and create the PR manually."); },
        [](const WorktreeRemovalFailed& e) -> R { return S("Nothing was deleted. Inspect it manually, then run: git worktree remove ") + e.path; },
        [](const InsufficientTemporaryStorage&) -> R { return S("Free some space, or deselect large local-only files."); },
        [](const RecoveryVaultFailure&) -> R { return S("Nothing was deleted. Check that Tallowmere's data folder is writable."); },
        [](const GitNotInstalled&) -> R { return S("Install it with: sudo apt install git"); },
        [](const GitHubCLINotInstalled&) -> R { return S("Install it with: sudo apt install gh \u2014 or set a custom path in Integrations."); },
        [](const Offline&) -> R { return S("Reconnect and refresh. Local scanning keeps working offline."); },
        [](const NothingToCommit&) -> R { return S("This worktree may already be safe to clean."); },
        [](const NotificationPermissionDenied&) -> R { return S("Turn notifications on in your desktop's notification settings, or start a notification server if none is running."); },
        [](const Cancelled&) -> R { return std::nullopt; },
        [](const RecoveryVaultRestoreFailed&) -> R { return S("The copy stays in the Recovery Vault. Restore it again to another place."); },
    }, m_case);
}
