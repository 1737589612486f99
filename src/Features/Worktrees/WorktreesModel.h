#pragma once

#include "App/LoopTask.h"
#include "App/ModelServices.h"
#include "Features/Worktrees/ProjectListModel.h"
#include "Features/Worktrees/WorktreeListModel.h"
#include "Models/SizingProgress.h"
#include "Models/Worktree.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>

#include <memory>
#include <optional>

// The worktree area of the model: every worktree beneath the enabled watched folders, their
// roll-up per repository, and the state of the refresh and of the sizing pass. Lives on the GUI
// thread.
class WorktreesModel final : public QObject {
    Q_OBJECT

public:
    WorktreesModel(ModelServices& services, QObject* parent = nullptr);
    ~WorktreesModel() override;

    WorktreeListModel* list() const { return m_list; }
    ProjectListModel* projects() const { return m_projects; }
    const QList<Worktree>& worktrees() const { return m_list->rows(); }
    bool isRefreshingWorktrees() const { return m_isRefreshingWorktrees; }
    const std::optional<QDateTime>& lastWorktreeRefresh() const { return m_lastWorktreeRefresh; }
    const std::optional<QString>& worktreeRefreshError() const { return m_worktreeRefreshError; }
    const std::optional<SizingProgress>& sizingProgress() const { return m_sizingProgress; }
    bool hasSizingTask() const { return m_sizingTask != nullptr; }

    // Replaces the worktrees; same paths in the same order update the rows in place.
    void setWorktrees(const QList<Worktree>& value);
    void setIsRefreshingWorktrees(bool value);
    void setLastWorktreeRefresh(const std::optional<QDateTime>& value);
    void setWorktreeRefreshError(const std::optional<QString>& value);
    void setSizingProgress(const std::optional<SizingProgress>& value);

    // Filled in with the worktree commands.
    QFuture<void> refreshWorktrees(bool includeSizes);
    void startSizing(bool force);
    void cancelSizing();
    QFuture<void> refreshRemoteState();
    QFuture<void> togglePin(const QString& worktreeID);

signals:
    void worktreesChanged();
    void isRefreshingWorktreesChanged();
    void lastWorktreeRefreshChanged();
    void worktreeRefreshErrorChanged();
    void sizingProgressChanged();

private:
    ModelServices& m_services;
    WorktreeListModel* m_list;
    ProjectListModel* m_projects;
    bool m_isRefreshingWorktrees = false;
    std::optional<QDateTime> m_lastWorktreeRefresh;
    std::optional<QString> m_worktreeRefreshError;
    std::optional<SizingProgress> m_sizingProgress;
    std::unique_ptr<LoopTask> m_sizingTask;
};
