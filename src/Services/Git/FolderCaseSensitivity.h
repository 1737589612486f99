// Git: whether a worktree's volume tells apart names that differ only in case.
#pragma once

#include <QString>

// Whether the volume under a folder tells names apart that differ only in case ("README.md" and
// "readme.md"). Git records its own belief in `core.ignoreCase` when a repository is made, and a
// repository copied from a case-insensitive disk keeps "true": git then takes an untracked
// "README.md" for the tracked "readme.md" and never shows it.
namespace FolderCaseSensitivity {

// True when `folder` (a worktree's top, which holds ".git") lies where ".GIT" is another name
// than ".git": nothing there, or another entry. Only looks; false when ".git" cannot be read.
bool tellsCaseApart(const QString& folder);

} // namespace FolderCaseSensitivity
