// Cleanup run: the recovery branch name a run takes, free here and where the push goes.
#pragma once

#include "Services/Git/GitCommandRunner.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A plan's recovery branch name comes from the time it was made, to the second: two plans of one
// repository's worktrees made within one second get the same one. Before anything changes, the
// run takes the plan's name where it is free, or is the worktree's own current branch (a run
// tried again), and otherwise that name with "-2", "-3", … after it: the first that is free. A
// name is taken by a local branch of that name (or one beneath it, as "name/x", which keeps git
// from creating it) and by such a branch at any place the push goes.
namespace RecoveryBranchChoice {

// The name for a run planned as `planned` in the worktree at `worktree`, on `currentBranch` (none
// on a detached HEAD). `remoteListings`: what `git ls-remote --heads` printed for each place the
// push goes. Local branches are read with git; a listing that cannot be read takes nothing.
QString chosen(const GitCommandRunner& git, const QString& worktree, const QString& planned,
               const std::optional<QString>& currentBranch, const QList<QByteArray>& remoteListings);

} // namespace RecoveryBranchChoice
