// Interrupted runs: whether a worktree handed to `git worktree remove` is whole, so git never began.
#pragma once

#include "Services/Cleanup/Interrupted/CleanupRunRecord.h"

// A run cut short as it handed its worktree to `git worktree remove` may have stopped before git
// began: killed between noting the removal in its record and git's start, or with git stopped in
// its own checks. Git deletes the worktree's entries first and its admin folder (under
// ".git/worktrees") last, and changes no file: a worktree found with every entry the run noted
// just before (`CleanupRunRecord::entriesBeforeRemoval`) and with its admin folder was never
// touched by it, and is put back as for a run stopped one step earlier. Only a worktree git
// really began to delete is left as it is.
namespace UntouchedByRemoval {

// The record's worktree is whole: its ".git" file names an admin folder that is there, and its
// entries compare equal to those noted. False for a record that noted none.
bool holds(const CleanupRunRecord& record);

} // namespace UntouchedByRemoval
