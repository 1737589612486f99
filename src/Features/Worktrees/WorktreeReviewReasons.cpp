/*
 * Collects, in a fixed order, the sentences explaining why the cleanup would refuse a worktree:
 * hidden changes, repositories inside ignored folders, a mount point, then initialized submodules.
 * Each check adds at most one sentence, so the list holds zero to four.
 */
#include "Features/Worktrees/WorktreeReviewReasons.h"

#include "Services/Cleanup/RemovalChecks/WorktreeSurvey.h"
#include "Services/Cleanup/Run/CleanupPreflight.h"

namespace {

QString repositoryInsideText(const QStringList& folders)
{
    // For example three folders give " (and 2 more)" and a single folder gives nothing.
    const QString more = folders.size() > 1 ? QStringLiteral(" (and %1 more)").arg(folders.size() - 1) : QString();
    // Only the first folder is named, shortened; the caller ensures the list is not empty.
    return QStringLiteral("Another Git repository lies inside the ignored folder %1%2: removing the worktree would "
                          "delete it with its changes and commits. Move it out or clean it on its own first.")
        .arg(WorktreeSurvey::shortened(folders.first()), more);
}

} // namespace

QStringList WorktreeReviewReasons::of(const Worktree& worktree)
{
    QStringList reasons;
    if (!worktree.status.hiddenChangedPaths.isEmpty())
        reasons.append(CleanupPreflight::hiddenChangesText(worktree.status.hiddenChangedPaths));
    QStringList holding;
    // Every ignored entry holding a repository is gathered, in entry order, into one sentence.
    for (const IgnoredEntry& entry : worktree.ignoredEntries) {
        if (entry.holdsRepository)
            holding.append(entry.relativePath);
    }
    if (!holding.isEmpty())
        reasons.append(repositoryInsideText(holding));
    if (!worktree.mountPoints.isEmpty()) {
        // "." is named when it is among the mount points, otherwise the first one listed.
        const QString point = worktree.mountPoints.contains(QStringLiteral(".")) ? QStringLiteral(".")
                                                                               : worktree.mountPoints.first();
        reasons.append(WorktreeSurvey::mountPointText(point));
    }
    if (worktree.submodulesInitialized)
        reasons.append(CleanupPreflight::submodulesText(worktree));
    return reasons;
}
