#pragma once

#include "Models/GitWorktreeEntry.h"
#include "Models/Worktree.h"
#include "Services/Git/WorktreeInspectionOptions.h"
#include "Shared/Errors/Failure.h"

#include <QList>
#include <QString>

#include <stop_token>

// How the worktree catalog and the cleanup coordinator reach the inspector. Calls block and are
// safe from any thread; a requested stop ends the running git command through the runner.
class WorktreeInspecting {
public:
    virtual ~WorktreeInspecting() = default;

    // The worktrees git lists for the repository, in git's order, the first marked as main.
    // Fails with the listing command's error.
    virtual Result<QList<GitWorktreeEntry>> listWorktrees(const QString& repositoryRoot,
                                                          std::stop_token stop = {}) const = 0;
    // The full record of one listed worktree. Never fails: what goes wrong becomes a fact of
    // the record (an absent value, or the inspection error with the verdict inaccessible).
    virtual Worktree inspect(const GitWorktreeEntry& entry, const QString& repositoryRoot,
                             const WorktreeInspectionOptions& options, std::stop_token stop = {}) const = 0;
};
