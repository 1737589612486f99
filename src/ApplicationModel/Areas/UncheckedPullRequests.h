#pragma once

#include "Shared/Errors/Failure.h"

#include <QList>
#include <QString>

// What the worktrees screen says after "Check pull requests" where gh could not be asked about
// some worktrees: how many, that they show what they showed before, and why, in gh's own words.
namespace UncheckedPullRequests {

// "Pull requests could not be checked for 2 worktrees, which show what they showed before. gh
// said: …": one failure per worktree; each different reason once, in order. gh's refusal is told
// by its words, any other failure (a sign-in gh no longer has, a time-out) by its description.
// Empty without failures.
QString sentence(const QList<Failure>& failures);

} // namespace UncheckedPullRequests
