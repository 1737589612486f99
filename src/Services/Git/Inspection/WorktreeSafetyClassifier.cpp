// Git inspection: tries the verdict's rules in the order of how pressing each problem is.
#include "Services/Git/Inspection/WorktreeSafetyClassifier.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace {

// Whether some top-level entry of the worktree holds at least the large-entry size of ignored data
// of unknown kind. Ignored files inside a tracked folder are entries of their own ("data/a.bin",
// "data/b.bin"), so their sizes are added up under the folder they lie in ("data").
bool holdsLargeUnknownIgnoredData(const Worktree& worktree)
{
    QHash<QString, qint64> totals;
    for (const IgnoredEntry& entry : worktree.unknownIgnoredEntries()) {
        qint64& total = totals[entry.relativePath.section(QLatin1Char('/'), 0, 0, QString::SectionSkipEmpty)];
        if (__builtin_add_overflow(total, std::max<qint64>(entry.sizeBytes, 0), &total))
            total = std::numeric_limits<qint64>::max();
        if (total >= WorktreeSafetyClassifier::largeUnknownIgnoredEntryBytes)
            return true;
    }
    return false;
}

} // namespace

WorktreeSafety WorktreeSafetyClassifier::classify(const Worktree& worktree)
{
    using enum WorktreeSafety;
    const GitStatusSummary& status = worktree.status;
    const RemoteTrackingState& tracking = worktree.tracking;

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
    // Git does not remove it, and the cleanup never forces git.
    if (worktree.submodulesInitialized)
        return manualReview;
    // Edits git status does not show: no commit the cleanup makes would hold them.
    if (!status.hiddenChangedPaths.isEmpty())
        return manualReview;
    // Removal would take another repository inside, or the files of a mounted file system, with it.
    if (!worktree.mountPoints.isEmpty() || std::ranges::any_of(worktree.ignoredEntries, &IgnoredEntry::holdsRepository))
        return manualReview;

    // Commits only here.
    if (worktree.isDetached && !tracking.headIsRemotelyPreserved)
        return detachedWithUniqueCommits;
    if (tracking.ahead >= 1)
        return committedButUnpushed;

    // Ignored files that exist nowhere else.
    if (!worktree.sensitiveIgnoredEntries().isEmpty())
        return sensitiveIgnoredFiles;
    // An ignored folder too large to be looked through for secrets may hold some.
    if (holdsLargeUnknownIgnoredData(worktree)
        || std::ranges::any_of(worktree.unknownIgnoredEntries(), &IgnoredEntry::contentsUnchecked))
        return manualReview;

    // Files that could not be compared without the repository's own filter may hold changes:
    // neither clean nor, on a guess, changed.
    if (!status.uncomparedPaths.isEmpty())
        return manualReview;

    // Clean or preserved.
    if (worktree.pullRequest && tracking.headIsRemotelyPreserved)
        return openPullRequest;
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
    const WorktreeSafety verdict = classify(worktree);
    if (isPermanentlyProtected(verdict))
        return false;
    return verdict != activeOrLocked && verdict != mergeOrRebaseInProgress && verdict != unresolvedConflicts;
}
