#pragma once

#include "ApplicationModel/Lists/RowListModel.h"
#include "Models/RecoveryVaultEntry.h"

#include <QtQml/qqmlregistration.h>

// The Recovery Vault's index in stored order, keyed by identifier.
class RecoveryVaultEntryListModel : public RowListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application model owns its lists.")

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        ReceiptIDRole,
        RepositoryNameRole,
        OriginalWorktreePathRole,
        RelativePathRole,
        StoredPathRole,
        SizeBytesRole,
        SizeTextRole,
        ModifiedAtRole,
        ReasonRole,
        ArchivedAtRole,
        ExpiresAtRole,
        // The file's own name, which a restore proposes.
        FileNameRole,
        // "<repository> · archived <relative date>".
        ArchivedTextRole,
        // "Expires <date>", or empty without an expiry.
        ExpiresTextRole,
    };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    int count() const override { return int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<RecoveryVaultEntry>& rows() const { return m_rows; }
    bool setRows(const QList<RecoveryVaultEntry>& rows);

protected:
    QList<int> relativeTimeRoles() const override { return {ArchivedTextRole}; }

private:
    QList<RecoveryVaultEntry> m_rows;
};
