// Git inspection: the safety verdict of a worktree, decided by the first rule that holds.
#pragma once

#include "Models/Worktree.h"
#include "Models/WorktreeSafety.h"

// Decides how safe a worktree is to remove from the facts its inspection gathered. The rules
// are tried in a fixed order and the first that holds decides, so a worktree with several
// problems shows the most pressing one: uncommitted work outranks commits and remotes, and
// ignored secrets, large unknown ignored files, ignored folders that could not be looked through
// for secrets and tracked files that could not be compared without the repository's own filter
// outrank every clean or preserved verdict.
namespace WorktreeSafetyClassifier {

// From this size on (256 MiB, inclusive) the ignored data of unknown kind in one top-level entry of
// the worktree (a wholly ignored folder, or the ignored files inside one tracked folder, added up)
// stops a clean verdict.
inline constexpr qint64 largeUnknownIgnoredEntryBytes = 268'435'456;

WorktreeSafety classify(const Worktree& worktree);

// Whether the worktree can go through preserve-and-clean: not while it is in use or locked,
// mid-operation or conflicted, and never for the permanently protected verdicts.
bool supportsPreservation(const Worktree& worktree);

} // namespace WorktreeSafetyClassifier
