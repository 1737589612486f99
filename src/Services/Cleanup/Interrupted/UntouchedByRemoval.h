// Interrupted runs: whether a worktree handed to `git worktree remove` is whole, so git never began.
#pragma once

#include "Services/Cleanup/Interrupted/CleanupRunRecord.h"
#include "Services/Cleanup/Interrupted/CleanupRunRecordStore.h"
#include "Services/Cleanup/PutBack/PutBackNote.h"

// A run cut short as it handed its worktree to `git worktree remove` may have stopped before git
// began: killed between noting the removal in its record and git's start, or with git stopped in
// its own checks. Git deletes the worktree's entries first and its admin folder (under
// ".git/worktrees") last, and changes and adds no file: a worktree found with its admin folder and
// with none of the entries the run noted just before gone (`CleanupRunRecord::entriesBeforeRemoval`,
// kept beside the record as `WorktreeEntryStates`) was never touched by it, whatever an editor, a
// build or the user added or changed there since, and is put back as for a run stopped one step
// earlier. Only a worktree git may have begun to delete is left as it is.
namespace UntouchedByRemoval {

// The ".git" file of `worktree` names an admin folder that is there, holding a HEAD: git still
// reaches the worktree through it (and no repository around the folder answers in its place).
bool adminFolderThere(const QString& worktree);

// The record's worktree is whole: its ".git" file names an admin folder that is there, and every
// entry noted is there with its type. Where the record's entries themselves cannot be read (an
// older record noted only their digest), only the very same entries, none added, tell. False for
// a record that noted none.
bool holds(const CleanupRunRecord& record, const CleanupRunRecordStore& records);

// The entries noted just before git's removal that are gone from the worktree now or of another
// type (`WorktreeEntryStates::goneFrom`). Absent where the record kept no entries to compare (an
// older record, or one whose entries file is lost), or the worktree's folder cannot be opened.
std::optional<QStringList> goneEntries(const CleanupRunRecord& record, const CleanupRunRecordStore& records);

// Tells the files of the record's worktree that are not as they were when the run noted its
// entries just before git's removal: they changed after the program stopped, since the run
// changed no file after that and git's removal never began. Empty where the record kept none.
PutBackNote::ChangedAfterStop changedAfterStop(const CleanupRunRecord& record, const CleanupRunRecordStore& records);

} // namespace UntouchedByRemoval
