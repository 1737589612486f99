// Put-back: the ref that keeps a kept index's versions from git's gc while a run holds them.
#pragma once

#include "Services/Cleanup/PutBack/IndexSnapshot.h"
#include "Services/Git/GitCommandRunner.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// The versions an index snapshot names, kept reachable in git for as long as a run or its record
// holds the snapshot. Once the run stages, the snapshot alone names what the user had staged
// (a version staged weeks ago and edited since), and git's gc prunes what nothing in git names.
// The ref points at the tree of the index as the snapshot holds it (`git write-tree`, taken with
// the snapshot: the preflight refuses the conflicts it could not write); it lies under
// "refs/tallowmere/kept-index/", which no default push sends, and goes with the record, unless a
// receipt names it as where those versions are.
namespace KeptIndexVersions {

// The ref of one run's snapshot.
QString refName(const QUuid& run);

// Points `ref` at the tree of the worktree's index. Fails when git cannot write it (an index that
// names an object git no longer has, among others).
Result<void> keep(const GitCommandRunner& git, const QString& worktree, const QString& ref);

// Deletes the ref; one that is gone already is no failure.
void drop(const GitCommandRunner& git, const QString& folder, const QString& ref);

// An object the snapshot's entries name that git does not have, if any: such an index is never
// written back (git could not read the files it names). Absent also when the snapshot's entries
// cannot be read here, as in a repository of another object format. Fails when git cannot say.
Result<std::optional<QString>> missingObject(const GitCommandRunner& git, const QString& worktree,
                                             const IndexSnapshot& snapshot);

// The paths whose index entries differ from the tree `ref` keeps, as git prints them.
QStringList pathsChangedSince(const GitCommandRunner& git, const QString& worktree, const QString& ref);

} // namespace KeptIndexVersions
