/*
 * Turns one inspected worktree record into a single safety verdict by testing its facts in a fixed
 * order, where the first test that holds decides. Unreadable, main, bare, and locked or active
 * worktrees come first, then incomplete status, uncommitted work, commits only here, ignored
 * files, the clean or preserved states, and last the remotes. supportsPreservation derives its
 * answer from that same verdict.
 */
#include "Services/Git/WorktreeSafetyClassifier.h"

#include <algorithm>

WorktreeSafety WorktreeSafetyClassifier::classify(const Worktree& worktree)
{
    using enum WorktreeSafety;
    const GitStatusSummary& status = worktree.status;
    const RemoteTrackingState& tracking = worktree.tracking;

    // Order is precedence: a locked worktree with conflicts is reported as activeOrLocked, and one
    // with an inspection error as inaccessible, whatever else its record says.
    if (worktree.inspectionError)
        return inaccessible;
    if (worktree.isMain)
        return mainWorktree;
    if (worktree.isBare)
        return bareRepository;
    if (worktree.isLocked || worktree.isActive)
        return activeOrLocked;
    // Git left folders of it unread: none of the facts below can vouch for what they hold.
    if (status.isIncomplete)
        return manualReview;

    // Uncommitted work.
    if (status.hasConflicts())
        return unresolvedConflicts;
    if (worktree.operationInProgress)
        return mergeOrRebaseInProgress;
    if (worktree.submodulesDirty)
        return submoduleRequiresReview;
    if (status.stagedCount >= 1 || status.modifiedCount >= 1)
        return dirtyTrackedChanges;
    if (status.untrackedCount >= 1)
        return untrackedChanges;

    // Commits only here.
    if (worktree.isDetached && !tracking.headIsRemotelyPreserved)
        return detachedWithUniqueCommits;
    if (tracking.ahead >= 1)
        return committedButUnpushed;

    // Ignored files that exist nowhere else.
    if (!worktree.sensitiveIgnoredEntries().isEmpty())
        return sensitiveIgnoredFiles;
    const auto unknown = worktree.unknownIgnoredEntries();
    if (std::ranges::any_of(unknown, [](const IgnoredEntry& entry) {
            return entry.sizeBytes >= largeUnknownIgnoredEntryBytes;
        }))
        return manualReview;

    // Clean or preserved.
    if (worktree.pullRequest && tracking.headIsRemotelyPreserved)
        return openPullRequest;
    // Tested before headIsRemotelyPreserved, so a merged head that is also preserved but has no
    // pull request is cleanMerged, and a preserved head with zero unique commits is
    // remotelyPreserved, not cleanDisposable.
    if (tracking.reachableFromDefaultBranch)
        return cleanMerged;
    if (tracking.headIsRemotelyPreserved)
        return remotelyPreserved;
    if (tracking.uniqueCommitCount == 0)
        return cleanDisposable;

    // Commits no remote holds: only a GitHub remote leaves room for a person to check.
    if (worktree.remotes.isEmpty())
        return unsupportedRemote;
    if (std::ranges::any_of(worktree.remotes, [](const GitRemote& remote) { return remote.isGitHub(); }))
        return manualReview;
    return unsupportedRemote;
}

bool WorktreeSafetyClassifier::supportsPreservation(const Worktree& worktree)
{
    using enum WorktreeSafety;
    // A worktree with only untracked changes supports preservation unless isPermanentlyProtected
    // accepts that verdict; conflicts, an operation in progress, and active or locked worktrees
    // never do.
    const WorktreeSafety verdict = classify(worktree);
    if (isPermanentlyProtected(verdict))
        return false;
    return verdict != activeOrLocked && verdict != mergeOrRebaseInProgress && verdict != unresolvedConflicts;
}
