// The index as a run's own steps left it: the digest noted of it, and whether it is still there.
#pragma once

#include "Services/Cleanup/PutBack/IndexSnapshot.h"
#include "Services/Git/GitCommandRunner.h"

#include <QString>

#include <optional>

// A put-back writes the kept index back only over the index the run left, never over what someone
// staged or switched to meanwhile: so the entries the run left are noted before HEAD moves.
namespace IndexAsLeft {

// The digest to note: of the index entries as `git ls-files --stage` lists them (a refresh of
// the files' time stamps leaves it alone); empty when git cannot list them.
QString digest(const GitCommandRunner& git, const QString& worktree);

// The kept index `snapshot` may be written back over the index of `worktree`: it holds the kept
// bytes already, or the entries whose `digest` was noted. Absent when git could not list the
// entries there, or could not when the digest was noted (it is empty): that tells nothing either
// way.
std::optional<bool> holds(const GitCommandRunner& git, const QString& worktree, const std::optional<QString>& digest,
           const IndexSnapshot& snapshot);

} // namespace IndexAsLeft
