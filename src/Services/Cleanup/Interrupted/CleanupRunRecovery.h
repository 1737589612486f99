// Interrupted runs: at start-up, a receipt for each run cut short; untouched worktrees put back.
#pragma once

#include "Models/CleanupReceipt.h"
#include "Services/Cleanup/ActiveRepositories.h"
#include "Services/Cleanup/CleanupReceiptStore.h"
#include "Services/Cleanup/Interrupted/CleanupRunRecordStore.h"
#include "Services/Cleanup/Interrupted/InterruptedReceipt.h"
#include "Services/Cleanup/PutBack/IndexSnapshot.h"
#include "Services/Git/GitCommandRunner.h"
#include "Shared/Foundation/Clock.h"

#include <functional>
#include <optional>
#include <vector>

// At start-up, turns the record of every cleanup run that the end of the program cut short into a
// receipt with the outcome `interrupted`, saying where the work is (the pushed branch, the local
// recovery commit, the Recovery Vault copies) and what became of the worktree, and puts the
// worktree back where the run found it when it still stands exactly where the run left it: on the
// run's recovery branch at the commit the record knows (or at the run's own commit that git
// finished after the program ended), or back on its branch from a put-back cut short. A worktree
// that is gone, or that the user has since moved on, is left alone, and so is one handed to git's
// removal that is not found whole (git may have begun, or entries were deleted since: both are
// said); one found whole, with git not at work on it, is put back.
// Records of this process's own runs, and of repositories with a run in progress, are not touched;
// a record whose receipt was stored only loses its record. A record whose worktree cannot be
// reached now (its drive away), or on which git is still at work, waits for a later start; one
// kept from being put back by a lock left from before the machine started waits too, after a
// receipt that says so; one whose repository folder was moved or deleted gets its receipt; one
// whose repository moved away from a worktree still there waits, after a receipt that says how to
// reconnect them.
class CleanupRunRecovery {
public:
    // Puts back a worktree that a cut-short run left on its recovery branch (`pushed`: the remote
    // holds the branch). Returns what became of the worktree in a sentence or two for the receipt
    // (also when it could not be put back whole); fails, with the reason, when it left the
    // worktree as it was.
    using PutBack = std::function<Result<QString>(const CleanupRunRecord& record, const std::optional<IndexSnapshot>& snapshot,
                                                  bool pushed)>;

    struct Services {
        const GitCommandRunner& git;
        CleanupRunRecordStore& records;
        CleanupReceiptStore& receipts;
        ActiveRepositories& activeRepositories;
        const Clock& clock;
        PutBack putBack;
    };

    using Push = InterruptedReceipt::Push;

    explicit CleanupRunRecovery(Services services);

    // The receipts made, in the order of the records. Each receipt is stored before its record is
    // dropped; a record whose receipt could not be stored stays for the next start.
    std::vector<CleanupReceipt> recover();

private:
    std::optional<CleanupReceipt> recover(const CleanupRunRecord& record);
    // Puts the worktree back when it stands where the run left it; says what became of it. Notes
    // in `record` a commit of the run that git finished after the program ended, and the put-back.
    // Absent when git could not be asked where the worktree stands: the record waits for a later
    // start.
    std::optional<QString> putBackIfUntouched(CleanupRunRecord& record, bool worktreeGone, bool pushed);
    // Finishes a put-back that was cut short after HEAD went back; absent when git could not list
    // the index entries.
    std::optional<QString> finishPutBack(const CleanupRunRecord& record, bool pushed);
    // Absent, as is whether the branch is there, when git gave no answer: the record waits.
    std::optional<Push> pushOf(const CleanupRunRecord& record) const;
    std::optional<bool> recoveryBranchExists(const CleanupRunRecord& record) const;
    // Logs why the record is left for a later start; nothing is stored.
    std::optional<CleanupReceipt> waitFor(const CleanupRunRecord& record, const QString& reason) const;
    // Stores the receipt, then drops the record.
    std::optional<CleanupReceipt> store(const CleanupRunRecord& record, CleanupReceipt receipt);
    // A receipt of its own, once per lock, saying what keeps the worktree from being put back and
    // where the work is; the record waits for the lock to go.
    std::optional<CleanupReceipt> tellLeftOverLock(CleanupRunRecord& record, const QString& lock);
    // The record with the repository's main folder where git now names it from the worktree, once
    // the two were reconnected after the repository moved.
    CleanupRunRecord foundAgain(const CleanupRunRecord& record) const;
    // A receipt of its own, once, saying that git cannot reach the repository from the worktree and
    // how to reconnect them; the record waits until it can.
    std::optional<CleanupReceipt> tellRepositoryMissing(CleanupRunRecord& record);
    // What a put-back said, unless it says the worktree was left as it was: that holds only while
    // its files compare equal to how the run found them; otherwise the files that changed.
    QString comparedWithStart(const CleanupRunRecord& record, const QString& putBack) const;

    Services m_services;
};
