#include "Features/CleanupReview/CleanupReviewOptions.h"

// Takes the plan by value, so the caller's plan is untouched. It overwrites every option field
// from the current choices, so applying twice gives the same result.
CleanupPlan CleanupReviewOptions::applied(CleanupPlan plan, bool pullRequestAllowed) const
{
    const Worktree& worktree = plan.worktree;
    plan.untrackedPathsToCommit = includeUntracked ? worktree.committableUntrackedPaths() : QStringList{};
    // Cleared first, so files archived by an earlier application do not stay when the sensitive
    // option is now off.
    plan.filesToArchive.clear();
    if (includeSensitiveInVault)
        plan.filesToArchive = worktree.sensitiveIgnoredEntries() + worktree.sensitiveUntrackedEntries;
    // A pull request is asked for only when the user chose one and the caller allows it.
    plan.createPullRequest = createPullRequest && pullRequestAllowed;
    plan.commitMessage = commitMessage;
    return plan;
}

bool CleanupReviewOptions::allowsStart(const CleanupPlan& plan) const
{
    return !lacksCommitMessage(plan);
}

bool CleanupReviewOptions::lacksCommitMessage(const CleanupPlan& plan) const
{
    // Passing false is harmless here, since pathsToCommit does not depend on the pull request
    // choice. A message of only spaces counts as missing.
    return !applied(plan, false).pathsToCommit().isEmpty() && commitMessage.trimmed().isEmpty();
}

bool CleanupReviewOptions::leavesUntrackedFiles(const CleanupPlan& plan) const
{
    const GitStatusSummary& status = plan.worktree.status;
    // Also true when status counts untracked files but lists none of their paths: untrackedCount 3
    // with an empty untrackedPaths, for example.
    return !includeUntracked
        && (!plan.worktree.committableUntrackedPaths().isEmpty() || (status.untrackedPaths.isEmpty() && status.untrackedCount > 0));
}

bool CleanupReviewOptions::leavesSensitiveUntrackedFiles(const CleanupPlan& plan) const
{
    return !includeSensitiveInVault && !plan.worktree.sensitiveUntrackedEntries.isEmpty();
}
