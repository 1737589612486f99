// The check that a worktree gained no work or ignored files since its review, for a plan that preserves nothing.
#pragma once

#include "Models/Worktree.h"
#include "Services/Cleanup/CleanupPlan.h"

#include <QString>

#include <optional>

// The plan's worktree may be hours old. A plan that preserves nothing must not remove a worktree
// that has since gained work, or ignored files the review did not list: they would go with it. (A
// plan that preserves compares fingerprints before it changes anything, which catches both.)
namespace GainedWorkCheck {

// The stop of a run whose worktree gained work, or ignored files other than rebuildable output,
// since the plan was made, when the plan preserves nothing: removing it would lose them.
inline const QString unpreservedWorkText = QStringLiteral(
    "The worktree now holds work that this cleanup would not preserve. Review it again before cleaning.");
// The stop of a run that preserves nothing while untracked files the review showed are left out
// of it (neither committed nor copied to the Recovery Vault): git would refuse the removal.
inline const QString untrackedLeftOutText = QStringLiteral(
    "This cleanup leaves untracked files in the worktree and has nothing else to preserve, and Git refuses to "
    "remove a worktree that has untracked files. Nothing was changed.");

// Why a run of `plan`, which preserves nothing, must stop before it changes anything, given the
// worktree as its preflight inspected it now (`inspected`); nothing when the worktree holds
// nothing more than the plan was made for.
std::optional<QString> stop(const CleanupPlan& plan, const Worktree& inspected);

} // namespace GainedWorkCheck
