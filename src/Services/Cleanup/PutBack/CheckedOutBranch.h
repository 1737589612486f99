// Put-back: which other worktree has a branch checked out, asked before HEAD moves onto it.
#pragma once

#include "Services/Git/GitCommandRunner.h"

#include <QString>

#include <optional>

// Where a branch is checked out among a repository's worktrees. Git keeps a branch in one
// worktree at a time; moving HEAD by name (`symbolic-ref`) does not ask, so whoever does must.
class CheckedOutBranch {
public:
    // The folder of a worktree other than `worktreePath` whose HEAD is on `branch` (its name
    // without "refs/heads/"), or that is rebasing or bisecting it (git refuses the branch to other
    // worktrees then too, and takes it back at the end); absent when there is none. Read from `git
    // worktree list`, run in `worktreePath`, and the worktrees' Git folders; fails when git cannot
    // list the worktrees.
    static Result<std::optional<QString>> elsewhere(const GitCommandRunner& git, const QString& worktreePath,
                                                    const QString& branch);
};
