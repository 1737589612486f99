/*
 * Maps each cleanup stage to the raw text receipts store as finalStage and to the title shown in
 * the review sheet and history, all from one table, so the raw, parsing, listing and title
 * functions agree on every case.
 */
#include "Models/CleanupStage.h"

#include "Shared/Foundation/EnumerationTable.h"

// Rows are listed in the enum's declared order. Each raw text equals the case name and is stored
// in receipts and used by qHash, so renaming a case or its raw text would leave older receipts
// unreadable through fromRaw.
constexpr EnumerationTable table{std::array{
    EnumerationRow{CleanupStage::preparing, "preparing", "Preparing"},
    EnumerationRow{CleanupStage::preflight, "preflight", "Checking the worktree"},
    EnumerationRow{CleanupStage::awaitingReview, "awaitingReview", "Waiting for your review"},
    EnumerationRow{CleanupStage::creatingRecoveryBranch, "creatingRecoveryBranch", "Creating the recovery branch"},
    EnumerationRow{CleanupStage::staging, "staging", "Staging reviewed files"},
    EnumerationRow{CleanupStage::committing, "committing", "Committing"},
    EnumerationRow{CleanupStage::pushing, "pushing", "Pushing to the remote"},
    EnumerationRow{CleanupStage::creatingPullRequest, "creatingPullRequest", "Opening a draft pull request"},
    EnumerationRow{CleanupStage::verifyingRemote, "verifyingRemote", "Verifying the remote copy"},
    EnumerationRow{CleanupStage::archivingLocalFiles, "archivingLocalFiles", "Copying local-only files to the Recovery Vault"},
    EnumerationRow{CleanupStage::removingWorktree, "removingWorktree", "Removing the worktree"},
    EnumerationRow{CleanupStage::verifyingDeletion, "verifyingDeletion", "Verifying removal"},
    EnumerationRow{CleanupStage::rescanningStorage, "rescanningStorage", "Rescanning storage"},
    EnumerationRow{CleanupStage::completed, "completed", "Completed"},
    EnumerationRow{CleanupStage::failed, "failed", "Failed"},
    EnumerationRow{CleanupStage::cancelled, "cancelled", "Cancelled"},
}};

template <> std::span<const CleanupStage> allCases<CleanupStage>() { return table.cases(); }
QString toRaw(CleanupStage stage) { return table.raw(stage); }
template <> std::optional<CleanupStage> fromRaw<CleanupStage>(const QString& raw) { return table.fromRaw(raw); }
// The title column is the one place where the shown wording of a step can change without touching
// stored data.
QString title(CleanupStage stage) { return table.title(stage); }
