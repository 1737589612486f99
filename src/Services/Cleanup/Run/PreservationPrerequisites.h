// Cleanup run: what a run that preserves needs first: an index in one file and room to write.
#pragma once

#include "Models/Worktree.h"
#include "Services/Git/GitCommandRunner.h"

#include <QString>

#include <optional>

// What a run that preserves needs of a worktree before it changes anything, since it moves the
// worktree onto its recovery branch and must be able to put it back exactly should it stop: an
// index file that holds the whole index (a split index keeps its entries in a second file that
// git deletes on a schedule of its own, so a kept copy of the index file alone may name a file
// that is gone), and room on the volumes of the repository's Git folder, the worktree's Git folder
// and the worktree for everything the run writes.
class PreservationPrerequisites {
public:
    // The text that refuses the run, or nothing. Changes nothing.
    static std::optional<QString> refusal(const GitCommandRunner& git, const Worktree& inspected);

    // What a run writes on each volume beyond the bytes it stages: refs, logs, HEAD, the room set
    // aside for putting the worktree back, and git's own scratch files.
    static constexpr qint64 marginBytes = 256 * 1024;

    // Names the command that turns the split index off; with `settingScope` (the scope of a
    // `core.splitIndex` that is on, as `git config --show-scope` names it), the command that turns
    // the setting off first, as git splits the index again at its next write while it is on.
    static QString splitIndexText(const QString& worktreePath, const std::optional<QString>& settingScope = std::nullopt);
    // "There is not enough free space to preserve the work: …"
    static QString notEnoughSpaceText(qint64 neededBytes, qint64 availableBytes, const QString& location);
};
