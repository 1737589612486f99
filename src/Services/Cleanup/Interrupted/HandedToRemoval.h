// Interrupted runs: what the next start says of a worktree handed to git's removal and not found whole.
#pragma once

#include "Services/Cleanup/Interrupted/CleanupRunRecord.h"
#include "Services/Cleanup/Interrupted/CleanupRunRecordStore.h"
#include "Services/Git/GitCommandRunner.h"

#include <QString>

// A run cut short as it handed its worktree to `git worktree remove` leaves a record that cannot
// tell whether git began: git only deletes, and so does a user who deletes a file, renames a
// folder or switches the worktree to a branch without the files the run committed. So a worktree
// found with entries gone is neither put back nor said to have been git's work: the words name the
// entries gone since the stop, say that git may have begun removing the worktree or they were
// removed since, and where HEAD is. A worktree still on the recovery branch gets the one command
// that returns it to its branch (HEAD moved by name; the work, committed on the recovery branch,
// then shows as staged changes), where that branch still names the start commit and no other
// worktree has it. One whose HEAD was moved since is left as it is, and said so.
namespace HandedToRemoval {

// The last sentences of the receipt of `record` (which noted `removalStarted`) for its worktree,
// whose folder is there and which was not found whole. Asks git in the worktree; a question git
// does not answer leaves out what it would have told.
QString note(const GitCommandRunner& git, const CleanupRunRecord& record, const CleanupRunRecordStore& records);

} // namespace HandedToRemoval
