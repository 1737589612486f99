// The receipt a preserve-and-clean run makes of its plan and of what it did.
#include "Services/Cleanup/Run/RunReceipt.h"

#include "Services/Cleanup/Run/DraftPullRequestText.h"
#include "Shared/Foundation/Json.h"

CleanupReceipt RunReceipt::ofPlan(const CleanupPlan& plan, const Clock& clock)
{
    const Worktree& worktree = plan.worktree;
    CleanupReceipt receipt;
    receipt.schemaVersion = 1;
    receipt.id = QUuid::createUuid();
    // Stored with whole seconds: the receipt returned says the same as the one stored.
    receipt.date = Json::wholeSeconds(clock.now());
    receipt.repositoryName = worktree.repositoryName;
    receipt.repositoryRoot = worktree.repositoryRoot;
    receipt.worktreePath = worktree.path;
    receipt.originalBranch = worktree.branch;
    receipt.originalHeadSHA = worktree.headSHA;
    receipt.safety = worktree.safety;
    receipt.sizeBeforeBytes = worktree.sizeBytes;
    // The host that received the work: that of the plan's remote, which need not be the first one.
    receipt.remoteHost = DraftPullRequestText::pullRequestHost(plan);
    return receipt;
}

CleanupReceipt RunReceipt::of(const CleanupPlan& plan, const Clock& clock, const Done& done, CleanupStage finalStage,
                              CleanupOutcome outcome, const std::optional<QString>& errorSummary)
{
    CleanupReceipt receipt = ofPlan(plan, clock);
    if (done.recordID)
        receipt.id = *done.recordID;
    receipt.recoveryBranch = done.recoveryBranch;
    receipt.preservedCommitSHA = done.preservedCommit;
    receipt.stagedCommitSHA = done.stagedCommit;
    if (done.pullRequest) {
        receipt.pullRequestURL = done.pullRequest->url;
        receipt.pullRequestNumber = done.pullRequest->number;
    }
    receipt.recoveryVaultPaths = done.vaultPaths;
    receipt.removalSucceeded = done.removalVerified;
    if (done.measuredBytes)
        receipt.sizeBeforeBytes = *done.measuredBytes;
    receipt.reclaimedBytes = done.removalVerified ? receipt.sizeBeforeBytes : 0;
    receipt.errorSummary = errorSummary;
    receipt.finalStage = finalStage;
    receipt.outcome = outcome;
    return receipt;
}
