/*
 * Serves each cleanup receipt to views as named roles, with enumerations given as raw values,
 * dates as formatted text and the whole receipt as one value for screens that need every field.
 * Rows are applied through the base class keyed by the receipt identifier, so the same receipts in
 * the same order update in place rather than resetting the list.
 */
#include "ApplicationModel/Lists/CleanupReceiptListModel.h"

#include "ApplicationModel/Values/CleanupReceiptValue.h"
#include "ApplicationModel/Values/QmlValue.h"
#include "Shared/Formatting/ByteFormatting.h"
#include "Shared/Formatting/DateFormatting.h"

QVariant CleanupReceiptListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CleanupReceipt& receipt = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case RepositoryNameRole: return receipt.repositoryName;
    // The identifier is given in upper case without braces, the same form
    // RecoveryVaultEntryListModel uses for the receipt identifiers of its entries.
    case IdRole: return receipt.id.toString(QUuid::WithoutBraces).toUpper();
    case DateRole: return receipt.date;
    case WorktreePathRole: return receipt.worktreePath;
    case OriginalBranchRole: return QmlValue::of(receipt.originalBranch);
    // toRaw gives views the raw value of the enumeration rather than the C++ type.
    case OutcomeRole: return toRaw(receipt.outcome);
    case FinalStageRole: return toRaw(receipt.finalStage);
    case RemovalSucceededRole: return receipt.removalSucceeded;
    case ReclaimedBytesRole: return receipt.reclaimedBytes;
    case ReclaimedTextRole: return ByteFormatting::estimatedString(receipt.reclaimedBytes);
    case RecoveryBranchRole: return QmlValue::of(receipt.recoveryBranch);
    case PullRequestURLRole: return QmlValue::of(receipt.pullRequestURL);
    case ErrorSummaryRole: return QmlValue::of(receipt.errorSummary.text());
    // Only the count is given as its own role; the paths themselves reach views through ValueRole.
    case RecoveryVaultPathCountRole: return int(receipt.recoveryVaultPaths.size());
    case OutcomeTitleRole: return title(receipt.outcome);
    case OutcomeSymbolRole: return symbolName(receipt.outcome);
    // An absolute date, so it never goes stale and the model needs no relative-time roles.
    case DateTextRole: return DateFormatting::absolute(receipt.date);
    // Wraps the whole receipt, so a view can hand one row on without reading each role.
    case ValueRole: return QVariant::fromValue(CleanupReceiptValue(receipt));
    default: return {};
    }
}

QHash<int, QByteArray> CleanupReceiptListModel::roleNames() const
{
    return {
        {IdRole, "receiptID"},
        {DateRole, "date"},
        {RepositoryNameRole, "repositoryName"},
        {WorktreePathRole, "worktreePath"},
        {OriginalBranchRole, "originalBranch"},
        {OutcomeRole, "outcome"},
        {FinalStageRole, "finalStage"},
        {RemovalSucceededRole, "removalSucceeded"},
        {ReclaimedBytesRole, "reclaimedBytes"},
        {ReclaimedTextRole, "reclaimedText"},
        {RecoveryBranchRole, "recoveryBranch"},
        {PullRequestURLRole, "pullRequestURL"},
        {ErrorSummaryRole, "errorSummary"},
        {RecoveryVaultPathCountRole, "recoveryVaultPathCount"},
        {OutcomeTitleRole, "outcomeTitle"},
        {OutcomeSymbolRole, "outcomeSymbol"},
        {DateTextRole, "dateText"},
        {ValueRole, "receipt"},
    };
}

bool CleanupReceiptListModel::setRows(const QList<CleanupReceipt>& rows)
{
    // Receipt identifiers key the rows; a new receipt changes the keys and resets the list.
    return applyRows(m_rows, rows, [](const CleanupReceipt& receipt) { return receipt.id; });
}
