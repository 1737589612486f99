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
    // Tracked files under a filter driver that the repository's own configuration defines, which
    // the inspection switches off (it runs no program a repository names), that git status read
    // and found changed on disk only: read as they lie on disk, such files always differ from what
    // the repository stores, so git status could not tell whether they changed. Relative to the
    // worktree. Those untouched since git wrote or last compared them (their size and times as the
    // index records them) are here, neither among the changed paths nor counted: git read them only
    // because it recorded them in the instant it wrote the index.
    QStringList uncomparedPaths;
    // The others, touched since: among the changed paths and counted there, as git status found
    // them; read through the filter, as the cleanup's own `git add` reads them, they may be unchanged.
    QStringList changedUnderOwnFilterPaths;

    bool hasConflicts() const { return conflictedCount >= 1; }

    bool operator==(const GitStatusSummary&) const = default;
};
