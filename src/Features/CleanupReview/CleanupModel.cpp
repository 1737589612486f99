/*
 * Holds the cleanup receipts and the Recovery Vault entries in two list models that this object
 * owns. It also holds the optional active progress and last receipt. The constructor forwards each
 * list's rowsChanged to this model's own signal, so QML watching receiptsChanged or
 * vaultEntriesChanged follows any setRows.
 */
#include "Features/CleanupReview/CleanupModel.h"

#include "App/ChangeTest.h"

CleanupModel::CleanupModel(ModelServices& services, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_receipts(new CleanupReceiptListModel(this))
    , m_vaultEntries(new RecoveryVaultEntryListModel(this))
{
    // Without these connections, replacing the rows would not emit receiptsChanged or
    // vaultEntriesChanged.
    connect(m_receipts, &RowListModel::rowsChanged, this, &CleanupModel::receiptsChanged);
    connect(m_vaultEntries, &RowListModel::rowsChanged, this, &CleanupModel::vaultEntriesChanged);
}

void CleanupModel::setReceipts(const QList<CleanupReceipt>& value)
{
    // Only replaces the rows; the change signal comes through the connection made in the
    // constructor.
    m_receipts->setRows(value);
}

void CleanupModel::setVaultEntries(const QList<RecoveryVaultEntry>& value)
{
    m_vaultEntries->setRows(value);
}

void CleanupModel::setActiveCleanup(const std::optional<CleanupProgress>& value)
{
    // Hands the member, the new value and the change signal to assignIfChanged.
    assignIfChanged(m_activeCleanup, value, this, &CleanupModel::activeCleanupChanged);
}

void CleanupModel::setLastReceipt(const std::optional<CleanupReceipt>& value)
{
    assignIfChanged(m_lastReceipt, value, this, &CleanupModel::lastReceiptChanged);
}

CleanupPlan CleanupModel::makePlan(const Worktree& worktree) const
{
    CleanupPlan plan;
    plan.worktree = worktree;
    return plan;
}

QFuture<CleanupPreflightReport> CleanupModel::preflight(const Worktree&)
{
    return QtFuture::makeReadyFuture(CleanupPreflightReport{});
}

QFuture<std::optional<CleanupReceipt>> CleanupModel::execute(const CleanupPlan&)
{
    return QtFuture::makeReadyFuture(std::optional<CleanupReceipt>{});
}

QFuture<void> CleanupModel::removeVaultEntry(const RecoveryVaultEntry&)
{
    return QtFuture::makeReadyFuture();
}

QFuture<Result<void>> CleanupModel::restoreVaultEntry(const RecoveryVaultEntry&, const QString&)
{
    return QtFuture::makeReadyFuture(Result<void>{});
}
