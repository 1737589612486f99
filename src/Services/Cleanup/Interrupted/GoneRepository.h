// The record of a run whose repository folder was moved or deleted: how that is told, and what its receipt says.
#pragma once

#include "Services/Cleanup/Interrupted/CleanupRunRecord.h"
#include "Services/Git/GitCommandRunner.h"

#include <QString>

#include <optional>

namespace GoneRepository {

// The repository folder was moved or deleted: it is missing from a parent folder that is there, on
// the file system the worktree was on (a drive that is away leaves an empty mount point, on
// another).
bool isGone(const CleanupRunRecord& record);

// What the receipt of a run whose repository is gone says: where the work was, and where to look.
// Nothing about the recovery branch can be checked, so all is said of when the run stopped.
QString note(const CleanupRunRecord& record);

// The repository folder is missing while the worktree is still there (a repository moved, its
// worktree outside it): git cannot reach the repository from the worktree, and every query there
// fails, which tells nothing of the branch. True when the worktree's folder holds its ".git" and
// the recorded folder is gone.
bool unreachableFromWorktree(const CleanupRunRecord& record);

// What the receipt of such a run says: where the work was when the run stopped and, before the
// command to type that ends it, how to reconnect the worktree so that a later start puts it back.
QString unreachableNote(const CleanupRunRecord& record);
// The command that reconnects the worktree, to be run in the repository's new folder.
QString repairCommand(const CleanupRunRecord& record);

// The record with the repository's main folder, and the worktree's index file, where git names
// them from the worktree once the two were reconnected (`git worktree repair`); absent while the
// recorded folder is there, or git cannot reach a repository from the worktree.
std::optional<CleanupRunRecord> reconnected(const GitCommandRunner& git, const CleanupRunRecord& record);

} // namespace GoneRepository
