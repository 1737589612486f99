#pragma once

#include "ApplicationModel/Lists/RowListModel.h"
#include "Services/BuildOutput/CleanupCandidate.h"

#include <QtQml/qqmlregistration.h>

// The build output offered for removal, largest first, keyed by path.
class CleanupCandidateListModel : public RowListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application model owns its lists.")

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        PathRole,
        ProviderIDRole,
        TitleRole,
        WhatItIsRole,
        WhySafeRole,
        RebuiltByRole,
        SizeBytesRole,
        SizeTextRole,
        ModifiedAtRole,
        RemovalIsRecoverableRole,
        RemovalErrorRole,
        // The row texts of the developer-files screen (see DeveloperFileRowText).
        FolderPathRole,
        RebuiltByLineRole,
        AccessibilityLabelRole,
    };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    int count() const override { return int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<CleanupCandidate>& rows() const { return m_rows; }
    // The identifier of the candidate at `row`; empty outside the list.
    Q_INVOKABLE QString idAt(int row) const;
    bool setRows(const QList<CleanupCandidate>& rows);
    // Why the last removal of a row failed, by candidate identifier; rows without one have none.
    void setRemovalErrors(const QHash<QString, QString>& errors);
    const QHash<QString, QString>& removalErrors() const { return m_removalErrors; }

protected:
    QList<int> relativeTimeRoles() const override { return {RebuiltByLineRole}; }

private:
    QList<CleanupCandidate> m_rows;
    QHash<QString, QString> m_removalErrors;
};
