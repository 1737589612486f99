#pragma once

#include "App/ModelServices.h"
#include "Features/History/CleanupReceiptListModel.h"
#include "Features/History/RecoveryVaultEntryListModel.h"
#include "Models/CleanupReceipt.h"
#include "Models/RecoveryVaultEntry.h"
#include "Models/Worktree.h"
#include "Services/Cleanup/CleanupPlan.h"
#include "Services/Cleanup/CleanupPreflightReport.h"
#include "Services/Cleanup/CleanupProgress.h"

#include <QFuture>
#include <QObject>

#include <optional>

// The cleanup area of the model: the receipts and the Recovery Vault's entries, the stage of the
// running preserve-and-clean and the receipt of the last one. Runs go to the cleanup pool, so a
// run that takes minutes never holds up a scan. Lives on the GUI thread.
class CleanupModel final : public QObject {
    Q_OBJECT

public:
    CleanupModel(ModelServices& services, QObject* parent = nullptr);

    CleanupReceiptListModel* receiptList() const { return m_receipts; }
    RecoveryVaultEntryListModel* vaultList() const { return m_vaultEntries; }
    const QList<CleanupReceipt>& receipts() const { return m_receipts->rows(); }
    const QList<RecoveryVaultEntry>& vaultEntries() const { return m_vaultEntries->rows(); }
    const std::optional<CleanupProgress>& activeCleanup() const { return m_activeCleanup; }
    const std::optional<CleanupReceipt>& lastReceipt() const { return m_lastReceipt; }

    void setReceipts(const QList<CleanupReceipt>& value);
    void setVaultEntries(const QList<RecoveryVaultEntry>& value);
    void setActiveCleanup(const std::optional<CleanupProgress>& value);
    void setLastReceipt(const std::optional<CleanupReceipt>& value);

    // Filled in with the cleanup commands.
    CleanupPlan makePlan(const Worktree& worktree) const;
    QFuture<CleanupPreflightReport> preflight(const Worktree& worktree);
    QFuture<std::optional<CleanupReceipt>> execute(const CleanupPlan& plan);
    QFuture<void> removeVaultEntry(const RecoveryVaultEntry& entry);
    QFuture<Result<void>> restoreVaultEntry(const RecoveryVaultEntry& entry, const QString& to);

signals:
    void receiptsChanged();
    void vaultEntriesChanged();
    void activeCleanupChanged();
    void lastReceiptChanged();

private:
    ModelServices& m_services;
    CleanupReceiptListModel* m_receipts;
    RecoveryVaultEntryListModel* m_vaultEntries;
    std::optional<CleanupProgress> m_activeCleanup;
    std::optional<CleanupReceipt> m_lastReceipt;
};
