// Removal checks: whether a remote holds a worktree's commit now, asked of the remote itself.
#pragma once

#include "Models/Worktree.h"
#include "Services/Git/GitCommandRunner.h"

#include <QString>

// Whether a remote holds a worktree's commit now, asked of the remote itself. The remote-tracking
// refs tell only what a remote held at the last fetch: a branch deleted there since (its
// "origin/tmp" still here) or rewritten leaves them claiming a commit the remote no longer has,
// and the next `git fetch --prune` and gc drop it here too.
//
// The remote holds the commit when one of its branches or tags points at it, or points at a
// commit that one of this repository's refs points at and that contains it (the history of a
// commit is the same wherever it is). A tip this repository has not fetched tells nothing, so
// a commit merged into a branch that has moved on there since the last fetch is not confirmed.
namespace RemoteCommitCheck {

// Whether removing the worktree leaves `commit` to the remote alone. A branch keeps its commits in
// the repository once its worktree is gone, so only a detached HEAD whose commit no local branch
// or tag contains does. True when the local refs cannot be read. Reads local refs only.
bool isNeeded(const GitCommandRunner& git, const Worktree& worktree, const QString& commit);

// Asks the remotes whose remote-tracking refs contain `commit` (the worktree's tracking remote
// first; every remote of the worktree when no such ref maps to one) with a read-only
// `git ls-remote` each, until one confirms. False when none does, when none answers, or when the
// local refs cannot be read. Run in the worktree's folder; reaches the network.
bool confirms(const GitCommandRunner& git, const Worktree& worktree, const QString& commit);

} // namespace RemoteCommitCheck
