#pragma once

#include "ApplicationModel/Lists/ProjectListModel.h"
#include "ApplicationModel/Lists/WorktreeListModel.h"
#include "ApplicationModel/LoopTask.h"
#include "ApplicationModel/ModelServices.h"
#include "Models/SizingProgress.h"
#include "Models/WatchedFolder.h"
#include "Models/Worktree.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPromise>

#include <functional>
#include <memory>
#include <optional>

// The worktree area of the model: every worktree beneath the enabled watched folders, their
// roll-up per repository, and the state of the refresh and of the sizing pass. Lives on the GUI
// thread.
class WorktreesModel final : public QObject {
    Q_OBJECT

public:
    // The watched folders as the model holds them when a refresh starts.
    using FolderSource = std::function<QList<WatchedFolder>()>;
    // Why git is unavailable, as start-up found it.
    using GitStatusSource = std::function<std::optional<QString>()>;

    WorktreesModel(ModelServices& services, FolderSource folders, GitStatusSource gitStatus, QObject* parent = nullptr);
    ~WorktreesModel() override;

    WorktreeListModel* list() const { return m_list; }
    ProjectListModel* projects() const { return m_projects; }
    const QList<Worktree>& worktrees() const { return m_list->rows(); }
    bool isRefreshingWorktrees() const { return m_isRefreshingWorktrees; }
    const std::optional<QDateTime>& lastWorktreeRefresh() const { return m_lastWorktreeRefresh; }
    const std::optional<QString>& worktreeRefreshError() const { return m_worktreeRefreshError; }
    const std::optional<SizingProgress>& sizingProgress() const { return m_sizingProgress; }
    bool hasSizingTask() const { return m_sizingTask != nullptr; }
    // How many worktrees the last check of pull requests could not ask gh about (they keep what
    // they showed), and the sentence that says so with gh's words; absent where gh answered for all.
    bool isCheckingPullRequests() const { return m_isCheckingPullRequests; }
    int uncheckedPullRequests() const { return m_uncheckedPullRequests; }
    const std::optional<QString>& pullRequestCheckError() const { return m_pullRequestCheckError; }

    // Replaces the worktrees; same paths in the same order update the rows in place.
    void setWorktrees(const QList<Worktree>& value);
    void setIsRefreshingWorktrees(bool value);
    void setLastWorktreeRefresh(const std::optional<QDateTime>& value);
    void setWorktreeRefreshError(const std::optional<QString>& value);
    void setSizingProgress(const std::optional<SizingProgress>& value);

    // Lists the worktrees beneath the enabled watched folders again, then sizes them when asked.
    // Requests made while one runs are remembered: one more listing, without sizing, follows it,
    // and their future ends with that one.
    QFuture<void> refreshWorktrees(bool includeSizes);
    // Replaces any running sizing by one over the current list, one worktree after another.
    void startSizing(bool force);
    // After something was removed at or beneath `touchedPaths` (their sizes already dropped from
    // the scanner's cache): lists the worktrees again, keeping the sizes shown, then sizes afresh
    // those that hold a touched path.
    QFuture<void> refreshAfterRemoval(const QStringList& touchedPaths);
    // Sizes afresh the worktrees that hold one of `touchedPaths`; with a sizing pass under way,
    // the whole list again from the cache instead.
    void sizeHolding(const QStringList& touchedPaths);
    void cancelSizing();
    // Attaches the pull requests of the current worktrees; a worktree gh could not be asked about
    // keeps what it had, and is counted in `uncheckedPullRequests`.
    QFuture<void> refreshRemoteState();
    // Stores the opposite pin first; the row shows it only once stored, else `pinChangeFailed`.
    QFuture<void> togglePin(const QString& worktreeID);

signals:
    void worktreesChanged();
    void isRefreshingWorktreesChanged();
    void lastWorktreeRefreshChanged();
    void worktreeRefreshErrorChanged();
    void sizingProgressChanged();
    void pullRequestCheckChanged();
    void isCheckingPullRequestsChanged();
    void pinChangeFailed(const QString& worktreeID, const QString& error);

private:
    // Replaces any running sizing by one over `paths`, one after another.
    void size(const QStringList& paths, bool force);
    void applySize(quint64 generation, const QString& path, std::optional<qint64> sizeBytes,
                   const QHash<QString, qint64>& folderSizes, int completed, int total);
    void finishSizing(quint64 generation, int total);

    ModelServices& m_services;
    FolderSource m_folders;
    GitStatusSource m_gitStatus;
    WorktreeListModel* m_list;
    ProjectListModel* m_projects;
    bool m_isRefreshingWorktrees = false;
    std::optional<QDateTime> m_lastWorktreeRefresh;
    std::optional<QString> m_worktreeRefreshError;
    std::optional<SizingProgress> m_sizingProgress;
    bool m_isCheckingPullRequests = false;
    int m_uncheckedPullRequests = 0;
    std::optional<QString> m_pullRequestCheckError;
    std::unique_ptr<LoopTask> m_sizingTask;
    // Names the newest sizing run: an older run that ends late never touches a newer one's state.
    quint64 m_sizingGeneration = 0;
    // Set while a listing runs and another was asked for; ends once that other one has listed.
    std::shared_ptr<QPromise<void>> m_relistRequested;
};
