/*
 * Serves each Recovery Vault entry to views as named roles, with identifiers as upper-case text,
 * sizes as exact text, and derived texts for the file name, the archiving and the expiry. Only the
 * archived text depends on now, and it is read from the list's clock. Rows are applied through the
 * base class keyed by the entry identifier.
 */
#include "ApplicationModel/Lists/RecoveryVaultEntryListModel.h"

#include "ApplicationModel/Values/QmlValue.h"
#include "Shared/Formatting/ByteFormatting.h"
#include "Shared/Formatting/DateFormatting.h"

namespace {

// Upper case without braces, the same form CleanupReceiptListModel gives its identifiers, so a
// receipt and its entries can be matched by text.
QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

QVariant RecoveryVaultEntryListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RecoveryVaultEntry& entry = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case RelativePathRole: return entry.relativePath;
    case IdRole: return uuidText(entry.id);
    case ReceiptIDRole: return uuidText(entry.receiptID);
    case RepositoryNameRole: return entry.repositoryName;
    case OriginalWorktreePathRole: return entry.originalWorktreePath;
    case StoredPathRole: return entry.storedPath;
    case SizeBytesRole: return entry.sizeBytes;
    // Exact size, not estimated as in the cleanup lists.
    case SizeTextRole: return ByteFormatting::string(entry.sizeBytes);
    case ModifiedAtRole: return QmlValue::of(entry.modifiedAt);
    case ReasonRole: return entry.reason;
    case ArchivedAtRole: return entry.archivedAt;
    case ExpiresAtRole: return QmlValue::of(entry.expiresAt);
    // The last path part: "src/app/main.cpp" gives "main.cpp", and SectionSkipEmpty makes
    // "src/app/" give "app".
    case FileNameRole: return entry.relativePath.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    case ArchivedTextRole:
        // Relative to the list's clock; the header lists this role among the relative-time roles,
        // so advanceRelativeTimes announces it again.
        return entry.repositoryName + QStringLiteral(" \u00B7 archived ") + DateFormatting::relative(entry.archivedAt, now());
    case ExpiresTextRole:
        // Without an expiry this is an empty string rather than a date.
        return entry.expiresAt ? QStringLiteral("Expires ") + DateFormatting::absolute(entry.expiresAt) : QString();
    default: return {};
    }
}

QHash<int, QByteArray> RecoveryVaultEntryListModel::roleNames() const
{
    return {
        {IdRole, "entryID"},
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
        {FileNameRole, "fileName"},
        {ArchivedTextRole, "archivedText"},
        {ExpiresTextRole, "expiresText"},
    };
}

bool RecoveryVaultEntryListModel::setRows(const QList<RecoveryVaultEntry>& rows)
{
    // Keyed by entry identifier, so the same entries in the same order update rows in place.
    return applyRows(m_rows, rows, [](const RecoveryVaultEntry& entry) { return entry.id; });
}
