// Git inspection: where worktree records are built, from git's listing to the safety verdict.
#pragma once

#include "Models/GitOperationInProgress.h"
#include "Services/FileSystem/DirectoryScanning.h"
#include "Services/Git/GitCommandRunner.h"
#include "Services/Git/Inspection/ActivityDetecting.h"
#include "Services/Git/Inspection/WorktreeInspecting.h"

#include <QByteArray>

#include <memory>
#include <optional>

// The only place where `Worktree` records are built. Lists a repository's worktrees and turns
// one listed entry into a full record: the entry's own facts, the Git directories, an
// unfinished operation, HEAD, the status, the submodules, the remotes and tracking facts, the
// ignored entries, the size, the recent activity and finally the safety verdict.
//
// Immutable after creation and usable from any thread. Within one inspection every git command
// runs in the entry's own folder, one after another. Nothing is kept between calls except what
// the shared scanner caches and what a caller hands back from `shareRepository`.
class GitWorktreeInspector final : public WorktreeInspecting {
public:
    GitWorktreeInspector(GitCommandRunner git, std::shared_ptr<DirectoryScanning> scanner,
                         std::shared_ptr<const ActivityDetecting> activityDetector);

    Result<QList<GitWorktreeEntry>> listWorktrees(const QString& repositoryRoot,
                                                  std::stop_token stop = {}) const override;
    Worktree inspect(const GitWorktreeEntry& entry, const QString& repositoryRoot,
                     const WorktreeInspectionOptions& options, std::stop_token stop = {}) const override;
    // A member of the shared facts asks git only for its status (and the submodules' when it may
    // have some) and, when HEAD and its upstream differ, the ahead and behind counts.
    std::shared_ptr<const SharedRepositoryFacts> shareRepository(const QList<GitWorktreeEntry>& entries,
                                                                 std::stop_token stop = {}) const override;
    Worktree inspectInRepository(const GitWorktreeEntry& entry, const QString& repositoryRoot,
                                 const WorktreeInspectionOptions& options, const SharedRepositoryFacts* shared,
                                 std::stop_token stop = {}) const override;

    // The unfinished operation that the marker files directly inside `gitDirectory` show. A
    // rebase outranks a merge, which outranks a cherry-pick, a revert and a bisection.
    static std::optional<GitOperationInProgress> operationInProgress(const QString& gitDirectory);

    const GitCommandRunner& git() const { return m_git; }
    const std::shared_ptr<DirectoryScanning>& scanner() const { return m_scanner; }
    const std::shared_ptr<const ActivityDetecting>& activityDetector() const { return m_activityDetector; }

    // Whether the submodule query could report anything: false only when no ".gitmodules" can
    // be read from the folder, its index or HEAD and the status shows no submodule.
    static bool mayHaveSubmodules(const QString& folder, const std::optional<QString>& gitDirectory,
                                  const QByteArray& statusOutput);

private:
    // A path git printed, made absolute against `base` when it is relative.
    static QString absolutePath(const QString& path, const QString& base);

    GitCommandRunner m_git;
    std::shared_ptr<DirectoryScanning> m_scanner;
    std::shared_ptr<const ActivityDetecting> m_activityDetector;
};
