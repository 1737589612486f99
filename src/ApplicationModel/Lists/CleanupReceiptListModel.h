/*
 * Declares the list model of cleanup receipts: a role for each field a receipt view shows, plus a
 * formatted date and the whole receipt as one value. It overrides no relative-time roles, since
 * every date it gives is absolute.
 */
#pragma once

#include "ApplicationModel/Lists/RowListModel.h"
#include "Models/CleanupReceipt.h"

#include <QtQml/qqmlregistration.h>

// The cleanup receipts, newest first, keyed by identifier.
class CleanupReceiptListModel : public RowListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application model owns its lists.")

public:
    // Roles start after Qt::UserRole; roleNames maps IdRole to "receiptID" and ValueRole to
    // "receipt".
    enum Role {
        IdRole = Qt::UserRole + 1,
        DateRole,
        RepositoryNameRole,
        WorktreePathRole,
        OriginalBranchRole,
        OutcomeRole,
        FinalStageRole,
        RemovalSucceededRole,
        ReclaimedBytesRole,
        ReclaimedTextRole,
        RecoveryBranchRole,
        PullRequestURLRole,
        ErrorSummaryRole,
        RecoveryVaultPathCountRole,
        OutcomeTitleRole,
        OutcomeSymbolRole,
        // The absolute date of the end of the run.
        DateTextRole,
        // The whole receipt as a `cleanupReceipt` value.
        ValueRole,
    };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    // Feeds the base class's rowCount and count property.
    int count() const override { return int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<CleanupReceipt>& rows() const { return m_rows; }
    bool setRows(const QList<CleanupReceipt>& rows);

private:
    QList<CleanupReceipt> m_rows;
};
