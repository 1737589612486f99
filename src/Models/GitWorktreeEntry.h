#pragma once

#include <QString>

#include <optional>

// One record of `git worktree list --porcelain -z`.
struct GitWorktreeEntry {
    // The worktree's folder, as Git prints it.
    QString path;
    // The full SHA of the worktree's HEAD commit.
    std::optional<QString> head;
    // The branch HEAD is on, without "refs/heads/".
    std::optional<QString> branch;
    bool isBare = false;
    bool isDetached = false;
    bool isLocked = false;
    // Absent when Git gives no reason or an empty one.
    std::optional<QString> lockReason;
    bool isPrunable = false;
    // Absent when Git gives no reason or an empty one.
    std::optional<QString> prunableReason;
    // The first record of the list: the repository's main worktree.
    bool isMain = false;

    bool operator==(const GitWorktreeEntry&) const = default;
};
