// Git: whether the folder at a listed worktree's path is still that worktree.
#pragma once

#include "Models/GitWorktreeEntry.h"

#include <QString>

#include <optional>

// Whether the folder at a listed worktree's path is that worktree. Git lists a linked worktree
// from the record in the repository's admin folder ("worktrees/<name>/gitdir" names the folder's
// .git file); the folder may since have been deleted by hand and made anew (a worktree of another
// repository, another worktree moved there), or have lost its .git file. Git then refuses to
// remove it, and every query run in it answers for something else: the other worktree, or the
// worktree that encloses the folder.
//
// The folder is the listed worktree only when it is a folder itself, not a symbolic link (which
// could lead to another worktree of the same repository), and its .git file names an admin folder whose
// "gitdir" names that .git file again, and whose "commondir" is the repository's common
// directory. Read from the files alone, by their exact bytes; no git process runs.
namespace WorktreeIdentity {

// Why the folder at `entry.path` is not the linked worktree git lists there; absent when it is.
// A prunable entry whose folder still exists is never the listed worktree. The main worktree and
// a bare entry have no admin folder and always pass. `repositoryRoot` is the main worktree's path
// as git lists it: its ".git" folder, the Git directory its ".git" file names, or the folder itself
// (a bare repository, or a Git directory kept apart) is the common directory.
std::optional<QString> mismatch(const GitWorktreeEntry& entry, const QString& repositoryRoot);

// The admin folder the ".git" file in `folder` names ("gitdir: <path>", made absolute), read as
// git reads it; absent where there is no such file.
std::optional<QString> adminFolderNamedIn(const QString& folder);

} // namespace WorktreeIdentity
