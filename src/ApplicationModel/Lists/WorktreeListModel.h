/*
 * Declares the worktree list: a role enum placed after Qt's own roles, the row count, the data and
 * role-name lookups, and the row list that setRows replaces.
 */
#pragma once

#include "ApplicationModel/Lists/RowListModel.h"
#include "Models/Worktree.h"

#include <QtQml/qqmlregistration.h>

// The worktrees in the model's order, one row each, keyed by the standardized path.
class WorktreeListModel : public RowListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application model owns its lists.")

public:
    enum Role {
        // Starts at Qt::UserRole + 1 so custom roles never clash with Qt's built-in ones; each
        // later role counts up by one.
        IdRole = Qt::UserRole + 1,
        PathRole,
        RepositoryNameRole,
        RepositoryRootRole,
        DisplayBranchRole,
        IsMainRole,
        IsLockedRole,
        IsDetachedRole,
        SizeBytesRole,
        SizeTextRole,
        SizeIsEstimatedRole,
        SafetyRole,
        DispositionRole,
        ExplanationRole,
        IsPinnedRole,
        IsActiveRole,
        ActivityReasonRole,
        LastActivityRole,
        SourceRole,
        InspectionErrorRole,
        // The whole worktree as a `worktree` value.
        ValueRole,
    };
    // Registers the roles with the meta-object so they can be referred to by name.
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    int count() const override { return int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Worktree>& rows() const { return m_rows; }
    bool setRows(const QList<Worktree>& rows);

private:
    // Only setRows writes this list; count() and data() read it.
    QList<Worktree> m_rows;
};
