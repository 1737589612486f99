// The receipt a preserve-and-clean run starts from, made of its plan.
#include "Services/Cleanup/Run/RunReceipt.h"

#include "Services/Cleanup/DraftPullRequest/DraftPullRequestText.h"
#include "Shared/Foundation/Json.h"

#include <QUuid>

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

CleanupReceipt RunReceipt::refusal(const CleanupPlan& plan, const Clock& clock)
{
    CleanupReceipt receipt = ofPlan(plan, clock);
    receipt.errorSummary = anotherCleanupRunningSummary;
    receipt.finalStage = CleanupStage::failed;
    receipt.outcome = CleanupOutcome::failed;
    return receipt;
}
