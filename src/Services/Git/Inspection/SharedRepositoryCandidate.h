// A worktree that may share its repository's facts: its Git directories as git reads them.
#pragma once

#include "Models/GitWorktreeEntry.h"
#include "Services/Git/WorktreeRevParse.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A listed worktree whose Git directories `SharedRepositoryFacts` read from the files git reads,
// without asking git.
struct SharedRepositoryCandidate {
    const GitWorktreeEntry* entry = nullptr;
    WorktreeRevParse directories;
    // The Git directory as its `.git` names it, and its real path: git matches an include's
    // "gitdir:" condition against both.
    QStringList gitDirectoryForms;

    // The Git directories of a listed worktree as rev-parse prints them, read from the files git
    // reads; absent for anything but the two plain forms, and for a worktree with settings of its
    // own ("config.worktree"). `entry` must outlive the candidate.
    static std::optional<SharedRepositoryCandidate> of(const GitWorktreeEntry& entry);

    // Whether an include's condition comes out the same in each of the worktrees. "hasconfig:" asks
    // about the remotes, which the worktrees share when every condition does; "gitdir:" is worked out
    // only for a plain folder ("/path/" or "~/path/", no wildcard), which matches a Git directory
    // inside it; "onbranch:" and anything else may differ.
    static bool sameInEveryWorktree(const QString& condition, const QList<SharedRepositoryCandidate>& candidates);
};
