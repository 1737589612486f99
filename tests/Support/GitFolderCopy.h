#pragma once

#include <QString>

// Copies of a folder of git repositories and their worktrees, that git takes as they were made
// there. Git links a worktree and its repository, and a clone and its remote, by absolute paths: in
// the copy the files that hold those links (a worktree's ".git" file, the "gitdir" file the
// repository keeps of it, the settings of each repository) name the copy instead. The files a
// worktree holds are copied as they are, and each index is brought up to date with the copies'
// inodes and change times (which the program reads), so git finds no file touched that was not.
namespace GitFolderCopy {

// Copies what `from` holds into the existing, empty folder `to`, with modes and modification
// times. Records a test failure and returns false where it could not.
bool copy(const QString& from, const QString& to);

} // namespace GitFolderCopy
