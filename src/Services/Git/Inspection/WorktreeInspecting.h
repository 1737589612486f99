// Git inspection: how the worktree catalog and the cleanup reach the inspector.
#pragma once

#include "Models/GitWorktreeEntry.h"
#include "Models/Worktree.h"
#include "Services/Git/Inspection/WorktreeInspectionOptions.h"
#include "Shared/Errors/Failure.h"

#include <QList>
#include <QString>

#include <memory>
#include <stop_token>

class SharedRepositoryFacts;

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

    // What the listed worktrees of one repository share, asked once for all of them; null when
    // nothing is shared (each worktree then asks its own).
    virtual std::shared_ptr<const SharedRepositoryFacts> shareRepository(const QList<GitWorktreeEntry>& entries,
                                                                         std::stop_token stop = {}) const
    {
        Q_UNUSED(entries);
        Q_UNUSED(stop);
        return nullptr;
    }
    // The record `inspect` makes, taking from `shared` (from `shareRepository` over a list that
    // holds `entry`, or null) what the worktree shares with the others.
    virtual Worktree inspectInRepository(const GitWorktreeEntry& entry, const QString& repositoryRoot,
                                         const WorktreeInspectionOptions& options, const SharedRepositoryFacts* shared,
                                         std::stop_token stop = {}) const
    {
        Q_UNUSED(shared);
        return inspect(entry, repositoryRoot, options, std::move(stop));
    }
};
