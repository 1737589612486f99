#pragma once

#include <QStringList>

// The outcome of `git status --porcelain=v2 -z`. A default-made value is the empty summary.
struct GitStatusSummary {
    // Changed entries with a change in the index.
    int stagedCount = 0;
    // Changed entries with a change in the working tree.
    int modifiedCount = 0;
    int untrackedCount = 0;
    // Unmerged (conflicted) paths.
    int conflictedCount = 0;
    // Ignored paths relative to the worktree, in Git's order (folders end with "/").
    QStringList ignoredPaths;
    // Paths of changed and of conflicted entries, in Git's order.
    QStringList changedPaths;
    QStringList untrackedPaths;
    // Git warned that it could not read part of the worktree (a folder it could not open): what
    // it did not read may hold changes that none of the counts show.
    bool isIncomplete = false;
    // Tracked files whose content differs from the index while a mark (skip-worktree,
    // assume-unchanged) keeps git status from comparing them: edits that none of the above shows.
    // Found by the inspection, relative to the worktree.
    QStringList hiddenChangedPaths;

    bool hasConflicts() const { return conflictedCount >= 1; }

    bool operator==(const GitStatusSummary&) const = default;
};
