/*
 * Serves each repository's roll-up of worktrees to views as named roles. Counts and byte totals
 * are computed by ProjectUsage each time a role is read, and byte totals are given both as numbers
 * and as estimated text. Rows are applied through the base class keyed by the project identifier,
 * so a change of size alone updates rows in place.
 */
#include "ApplicationModel/Lists/ProjectListModel.h"

#include "Shared/Formatting/ByteFormatting.h"

QVariant ProjectListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ProjectUsage& project = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return project.name;
    case IdRole: return project.id();
    case RepositoryRootRole: return project.repositoryRoot;
    // The counts and totals below are computed on each read, not cached in the model.
    case WorktreeCountRole: return project.worktreeCount();
    case LinkedWorktreeCountRole: return project.linkedWorktreeCount();
    case TotalBytesRole: return project.totalBytes();
    // Estimated text, the same formatting the cleanup lists use for their sizes.
    case TotalTextRole: return ByteFormatting::estimatedString(project.totalBytes());
    case ReclaimableBytesRole: return project.reclaimableBytes();
    case ReclaimableTextRole: return ByteFormatting::estimatedString(project.reclaimableBytes());
    case NeedsAttentionCountRole: return project.needsAttentionCount();
    default: return {};
    }
}

QHash<int, QByteArray> ProjectListModel::roleNames() const
{
    return {
        {IdRole, "id"},
        {NameRole, "name"},
        {RepositoryRootRole, "repositoryRoot"},
        {WorktreeCountRole, "worktreeCount"},
        {LinkedWorktreeCountRole, "linkedWorktreeCount"},
        {TotalBytesRole, "totalBytes"},
        {TotalTextRole, "totalText"},
        {ReclaimableBytesRole, "reclaimableBytes"},
        {ReclaimableTextRole, "reclaimableText"},
        {NeedsAttentionCountRole, "needsAttentionCount"},
    };
}

bool ProjectListModel::setRows(const QList<ProjectUsage>& rows)
{
    // Keyed by project identifier: a new or vanished repository resets the list, while new sizes
    // only update rows in place.
    return applyRows(m_rows, rows, [](const ProjectUsage& project) { return project.id(); });
}
