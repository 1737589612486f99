/*
 * Exposes recovery vault entries to QML as list rows. data() answers each role from the entry at
 * the index's row, and roleNames() gives the names QML uses for those roles. setRows hands the new
 * entries to applyRows with the entry id as their key.
 */
#include "Features/History/RecoveryVaultEntryListModel.h"

#include "App/Values/QmlValue.h"
#include "Shared/Formatting/ByteFormatting.h"

namespace {

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

QVariant RecoveryVaultEntryListModel::data(const QModelIndex& index, int role) const
{
    // Rejects invalid indexes and any index with a parent, since the list is flat.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RecoveryVaultEntry& entry = m_rows.at(index.row());
    switch (role) {
    // The display role falls through to the relative path, so a view that asks only for display
    // text shows the path.
    case Qt::DisplayRole:
    case RelativePathRole: return entry.relativePath;
    // Both identifiers are uppercase and without braces, matching the receipt detail's id.
    case IdRole: return uuidText(entry.id);
    case ReceiptIDRole: return uuidText(entry.receiptID);
    case RepositoryNameRole: return entry.repositoryName;
    case OriginalWorktreePathRole: return entry.originalWorktreePath;
    case StoredPathRole: return entry.storedPath;
    // The raw byte count and its formatted text are separate roles, so the view can use either
    // one.
    case SizeBytesRole: return entry.sizeBytes;
    case SizeTextRole: return ByteFormatting::string(entry.sizeBytes);
    case ModifiedAtRole: return QmlValue::of(entry.modifiedAt);
    case ReasonRole: return entry.reason;
    case ArchivedAtRole: return entry.archivedAt;
    case ExpiresAtRole: return QmlValue::of(entry.expiresAt);
    default: return {};
    }
}

QHash<int, QByteArray> RecoveryVaultEntryListModel::roleNames() const
{
    return {
        {IdRole, "id"},
        {ReceiptIDRole, "receiptID"},
        {RepositoryNameRole, "repositoryName"},
        {OriginalWorktreePathRole, "originalWorktreePath"},
        {RelativePathRole, "relativePath"},
        {StoredPathRole, "storedPath"},
        {SizeBytesRole, "sizeBytes"},
        {SizeTextRole, "sizeText"},
        {ModifiedAtRole, "modifiedAt"},
        {ReasonRole, "reason"},
        {ArchivedAtRole, "archivedAt"},
        {ExpiresAtRole, "expiresAt"},
    };
}

bool RecoveryVaultEntryListModel::setRows(const QList<RecoveryVaultEntry>& rows)
{
    // Old and new rows are matched by entry id, and applyRows' result is returned unchanged.
    return applyRows(m_rows, rows, [](const RecoveryVaultEntry& entry) { return entry.id; });
}
