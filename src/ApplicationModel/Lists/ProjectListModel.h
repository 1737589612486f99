/*
 * Declares the list model of repository roll-ups, with roles for names, worktree counts, and total
 * and reclaimable bytes both as numbers and as text. It has no relative-time roles.
 */
#pragma once

#include "ApplicationModel/Lists/RowListModel.h"
#include "Models/ProjectUsage.h"

#include <QtQml/qqmlregistration.h>

// The worktrees rolled up per repository, largest project first; follows the worktree list.
class ProjectListModel : public RowListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application model owns its lists.")

public:
    // Roles start after Qt::UserRole; roleNames gives each one the name views bind to.
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        RepositoryRootRole,
        WorktreeCountRole,
        LinkedWorktreeCountRole,
        TotalBytesRole,
        TotalTextRole,
        ReclaimableBytesRole,
        ReclaimableTextRole,
        NeedsAttentionCountRole,
    };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    int count() const override { return int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ProjectUsage>& rows() const { return m_rows; }
    bool setRows(const QList<ProjectUsage>& rows);

private:
    QList<ProjectUsage> m_rows;
};
