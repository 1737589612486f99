// Cleanup: the default plan from a worktree and the settings, and whether it must preserve.
#include "Services/Cleanup/CleanupPlan.h"

#include "Services/Cleanup/RecoveryBranchNaming.h"
#include "Services/Git/Inspection/PushRemoteSettings.h"

CleanupPlan CleanupPlan::makeDefault(const Worktree& worktree, const PlanDefaults& settings)
{
    CleanupPlan plan;
    plan.worktree = worktree;
    plan.trackedPathsToCommit = worktree.status.changedPaths;
    // An untracked file that looks sensitive goes where a sensitive ignored file goes, never into
    // the commit.
    plan.untrackedPathsToCommit = worktree.committableUntrackedPaths();
    for (const auto& entry : worktree.ignoredEntries + worktree.sensitiveUntrackedEntries) {
        if (entry.classification != IgnoredEntryClass::sensitive)
            continue;
        plan.excludedSensitiveFiles.append(entry);
        // A folder's files are judged one by one by the vault, which stops the run on one it
        // cannot take: deleting the folder with the worktree would lose them all.
        if (settings.preserveSmallLocalFiles && (entry.isDirectory || entry.sizeBytes <= settings.maxVaultFileBytes))
            plan.filesToArchive.append(entry);
    }
    plan.commitMessage = defaultCommitMessage;
    plan.recoveryBranch = RecoveryBranchNaming::branchName(settings.recoveryBranchPrefix, worktree.repositoryName, settings.now);
    plan.baseBranch = worktree.tracking.defaultBranch;
    plan.remoteName = pushRemote(worktree);
    plan.createPullRequest = settings.createDraftPullRequests;
    plan.retentionDays = settings.retentionDays;
    return plan;
}

std::optional<QString> CleanupPlan::pushRemote(const Worktree& worktree)
{
    if (worktree.tracking.pushRemoteName)
        return worktree.tracking.pushRemoteName;
    // Where a plain push has no destination, the run has none either: the first remote listed may
    // be a project the user never pushes to.
    return PushRemoteSettings::defaultRemote(worktree.remotes);
}

bool CleanupPlan::requiresPreservation() const
{
    const auto& tracking = worktree.tracking;
    if (!trackedPathsToCommit.isEmpty() || !untrackedPathsToCommit.isEmpty())
        return true;
    if (tracking.ahead > 0)
        return true;
    if (tracking.headIsRemotelyPreserved)
        return false;
    if (worktree.isDetached)
        return true;
    // Without an upstream, the commits no remote-tracking ref reaches are on no remote, whether
    // or not a base to count unique commits against is known here.
    return tracking.unpushedCommitCount.value_or(0) >= 1 || tracking.uniqueCommitCount.value_or(0) >= 1;
}
