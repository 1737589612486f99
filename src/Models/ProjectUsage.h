#pragma once

#include "Models/Worktree.h"

#include <QList>
#include <QString>

// One Git repository with all its worktrees and the totals the views show for it. Derived afresh
// from the current worktrees whenever it is read; nothing stores it.
struct ProjectUsage {
    // The repository root as the group's first worktree carries it (not standardized).
    QString repositoryRoot;
    QString name;
    // The main worktree first, then the largest first.
    QList<Worktree> worktrees;

    // The standardized repository root.
    QString id() const;
    int worktreeCount() const { return static_cast<int>(worktrees.size()); }
    int linkedWorktreeCount() const;
    // Every worktree's size, the main worktree and estimated sizes included.
    qint64 totalBytes() const;
    // What removing the linked, unpinned worktrees that need no preservation would free.
    qint64 reclaimableBytes() const;
    // Worktrees whose work must be preserved or reviewed first.
    int needsAttentionCount() const;

    // One project per repository root (compared standardized), the largest first; equal totals
    // go by name, ignoring case, in the user's locale.
    static QList<ProjectUsage> rollUp(const QList<Worktree>& worktrees);

    bool operator==(const ProjectUsage&) const = default;
};
