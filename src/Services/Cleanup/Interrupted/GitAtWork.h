// Interrupted runs: whether git is still at work on a worktree, by its lock files and processes.
#pragma once

#include "Services/Git/GitCommandRunner.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// Whether git is still at work on a worktree. git runs in a process group of its own, so one that
// the program started can outlive it (a commit finishing behind a slow hook) and still be at work
// at the next start; moving HEAD under it would make its commit land on another branch. Two signs
// tell: a lock file git holds beside the index, HEAD or a branch while it changes one, and a git
// process working in the worktree's folder or naming it (a commit holds no lock while its hooks
// run; `git worktree remove` works from the main folder).
namespace GitAtWork {

// What still shows git at work after waiting up to `patience` for it to end ("<lock> is held",
// "git (process <id>) runs in it"), checking the worktree's index and HEAD locks and those of
// `branches` (short names); absent once nothing does. Locks git cannot name are not waited for
// (nothing can then be put back either).
std::optional<QString> afterWaiting(const GitCommandRunner& git, const QString& worktree, const QStringList& branches,
                                    std::chrono::milliseconds patience);

// A lock file among those `afterWaiting` checks that was last written before the machine last
// started: no process of this machine holds it, it was left by a git stopped with the machine
// (a power cut during `git add`), and git refuses to work beside it until someone deletes it.
std::optional<QString> leftOverLock(const GitCommandRunner& git, const QString& worktree, const QStringList& branches);

} // namespace GitAtWork
