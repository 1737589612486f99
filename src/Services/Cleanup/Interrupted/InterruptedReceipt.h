// Interrupted runs: the receipts the next start stores for a run cut short, and their texts.
#pragma once

#include "Models/CleanupReceipt.h"
#include "Services/Cleanup/Interrupted/CleanupRunRecord.h"

#include <QString>

// What the next start tells of a run the end of the program cut short: the receipt with the
// outcome `interrupted`, saying when the run stopped, where its work is (the pushed branch, the
// local recovery commit and what each commit holds, the Recovery Vault copies) and what became of
// the worktree; and the notices of their own that a record waiting on the user gets.
namespace InterruptedReceipt {

// Whether the run's push reached the remote: the record or the remote-tracking branch says so,
// or, for a run cut short while pushing, the remote itself; `unknown` when it could not be asked.
enum class Push { none, reached, unknown };

// The run had reached git's removal of the worktree (or the check after it).
bool reachedRemoval(CleanupStage stage);

// The receipt a record becomes, given what became of its worktree (`worktreeNote`, its last
// sentences) and whether git lists the recovery branch.
CleanupReceipt of(const CleanupRunRecord& record, const QString& worktreeNote, bool recoveryBranchExists, Push push,
                  bool worktreeGone);

// The receipt of a run whose repository folder was moved or deleted, worktree and all.
CleanupReceipt repositoryGone(const CleanupRunRecord& record);

// A notice of its own (a new id): git cannot reach the repository from the worktree, and the
// command that reconnects them.
CleanupReceipt repositoryMissing(const CleanupRunRecord& record);

// A notice of its own (a new id): `lock`, left from before the machine started, keeps the worktree
// from being put back, and the command that deletes it.
CleanupReceipt leftOverLock(const CleanupRunRecord& record, const QString& lock, bool recoveryBranchExists, Push push);

} // namespace InterruptedReceipt
