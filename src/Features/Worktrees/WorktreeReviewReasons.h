#pragma once

#include "Models/Worktree.h"

#include <QStringList>

// Why the cleanup would refuse a worktree as it was last inspected, one sentence each, whatever its
// verdict: what it holds that no preservation takes along and that removing it would destroy or
// stop on. Empty when nothing inspected stands in the way (the preflight looks again, and further).
namespace WorktreeReviewReasons {

// Changes git status does not show, then repositories inside ignored folders, then a mount.
QStringList of(const Worktree& worktree);

} // namespace WorktreeReviewReasons
