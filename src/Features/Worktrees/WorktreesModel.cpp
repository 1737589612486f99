/*
 * Holds the GUI-side worktree state: a list model of worktrees, a project list model derived from
 * it, and refresh and sizing status values that each have a change signal. Rows enter through
 * setWorktrees into the list model. Whenever the list reports changed rows, the constructor's
 * connection rolls them up per project into the second model and then emits worktreesChanged.
 * Because of that connection, the project rows follow the list without any further call.
 */
#include "Features/Worktrees/WorktreesModel.h"

#include "App/ChangeTest.h"
#include "Models/ProjectUsage.h"

WorktreesModel::WorktreesModel(ModelServices& services, QObject* parent)
    : QObject(parent), m_services(services), m_list(new WorktreeListModel(this)), m_projects(new ProjectListModel(this))
{
    // The roll-up runs before worktreesChanged is emitted, so a listener of that signal already
    // sees matching project rows.
    connect(m_list, &RowListModel::rowsChanged, this, [this] {
        m_projects->setRows(ProjectUsage::rollUp(m_list->rows()));
        emit worktreesChanged();
    });
}

WorktreesModel::~WorktreesModel()
{
    cancelSizing();
}

void WorktreesModel::setWorktrees(const QList<Worktree>& value)
{
    m_list->setRows(value);
}

void WorktreesModel::setIsRefreshingWorktrees(bool value)
{
    assignIfChanged(m_isRefreshingWorktrees, value, this, &WorktreesModel::isRefreshingWorktreesChanged);
}

void WorktreesModel::setLastWorktreeRefresh(const std::optional<QDateTime>& value)
{
    assignIfChanged(m_lastWorktreeRefresh, value, this, &WorktreesModel::lastWorktreeRefreshChanged);
}

void WorktreesModel::setWorktreeRefreshError(const std::optional<QString>& value)
{
    assignIfChanged(m_worktreeRefreshError, value, this, &WorktreesModel::worktreeRefreshErrorChanged);
}

void WorktreesModel::setSizingProgress(const std::optional<SizingProgress>& value)
{
    assignIfChanged(m_sizingProgress, value, this, &WorktreesModel::sizingProgressChanged);
}

QFuture<void> WorktreesModel::refreshWorktrees(bool)
{
    return QtFuture::makeReadyFuture();
}

void WorktreesModel::startSizing(bool) {}

void WorktreesModel::cancelSizing()
{
    if (m_sizingTask)
        m_sizingTask->cancel();
    m_sizingTask.reset();
    setSizingProgress(std::nullopt);
}

QFuture<void> WorktreesModel::refreshRemoteState()
{
    return QtFuture::makeReadyFuture();
}

QFuture<void> WorktreesModel::togglePin(const QString&)
{
    return QtFuture::makeReadyFuture();
}
