// Interrupted runs: whether a recorded worktree is here, gone for good, or only out of reach.
#pragma once

#include "Services/Git/GitCommandRunner.h"

#include <QString>

#include <optional>

// Whether the worktree of an interrupted cleanup can be dealt with at this start. A folder that is
// missing may only be out of reach (its drive not mounted, a network share away), and a record
// dropped then would leave the worktree on its recovery branch for good once it is back; so a
// worktree counts as gone only when git says so without doubt.
enum class RecordedWorktreePresence {
    // The folder is there with its ".git".
    here,
    // Git no longer lists the worktree, or lists it as prunable (not locked) while its folder is
    // missing from a parent folder that is there.
    gone,
    // Neither: the folder cannot be reached now, or the repository cannot be asked.
    outOfReach,
};

// `device`: the worktree's file system as the record keeps it (`folderDevice` when the run
// began); absent in older records, where a parent folder that is there is taken as reachable.
RecordedWorktreePresence recordedWorktreePresence(const GitCommandRunner& git, const QString& repositoryRoot,
                                                  const QString& worktreePath, std::optional<qint64> device);

// The device number of the file system that holds `path` (followed if a link); absent when it
// cannot be read.
std::optional<qint64> folderDevice(const QString& path);
