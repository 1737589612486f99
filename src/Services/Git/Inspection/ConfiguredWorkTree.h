// Git inspection: whether a `core.worktree` setting sends a folder's git to another folder.
#pragma once

#include "Services/Git/GitCommandRunner.h"

#include <QString>

#include <optional>
#include <stop_token>

// Where git takes a folder's work tree to be. A `core.worktree` setting (in the worktree's own
// config.worktree or the repository's config) makes every command run in the folder read and
// change another folder: git status there answers for that folder, while `git worktree remove`
// deletes this one.
namespace ConfiguredWorkTree {

// Why the work tree git uses in `folder` is another folder; absent when it is `folder` itself.
// Asks `git rev-parse --show-toplevel` (it runs nothing the repository names); a work tree git
// cannot find is a reason too.
std::optional<QString> elsewhere(const GitCommandRunner& git, const QString& folder, std::stop_token stop = {});

} // namespace ConfiguredWorkTree
