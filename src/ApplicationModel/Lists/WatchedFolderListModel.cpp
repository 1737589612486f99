/*
 * Serves each watched-folder row to QML through role lookups. data() reads the Row's folder, its
 * optional scan result and its scanning flag, and turns each role into a plain value, a QML null
 * for an absent optional, or a text from the row-text helpers. roleNames() gives each role the
 * name QML binds to. setRows() hands the new list to the base class's applyRows, keyed by folder
 * identifier, and contains() checks an identifier string against the rows.
 */
#include "ApplicationModel/Lists/WatchedFolderListModel.h"

#include "ApplicationModel/Lists/WatchedFolderRowText.h"
#include "ApplicationModel/Values/QmlValue.h"
#include "ApplicationModel/Values/WatchedFolderValue.h"
#include "Shared/Formatting/ByteFormatting.h"

#include <QFileInfo>

namespace {

// Before any scan this run the role is a QML null rather than an empty list, so a view can tell
// "not yet sized" from "sized, nothing inside". Each child becomes a map with its full path, its
// last path component as the name, the raw byte count and its estimated text. Unlike
// WatchedFolderRowText::largestItems, this list is not capped and the bytes are not clamped at
// zero.
QVariant largestChildren(const std::optional<DirectoryScanResult>& result)
{
    if (!result)
        return QmlValue::null();
    QVariantList children;
    for (const ChildSize& child : result->largestChildren) {
        children.append(QVariantMap{
            {QStringLiteral("path"), child.path},
            {QStringLiteral("name"), QFileInfo(child.path).fileName()},
            {QStringLiteral("bytes"), child.bytes},
            {QStringLiteral("bytesText"), ByteFormatting::estimatedString(child.bytes)},
            {QStringLiteral("isDirectory"), child.isDirectory},
        });
    }
    return children;
}

} // namespace

QVariant WatchedFolderListModel::data(const QModelIndex& index, int role) const
{
    // Only top-level indexes inside the row range pass; anything else yields an invalid variant,
    // so the at() below never reads out of range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    const WatchedFolder& folder = row.folder;
    switch (role) {
    // Qt's display role falls through to the display name, so plain views show the folder's name.
    case Qt::DisplayRole:
    case DisplayNameRole: return folder.displayName;
    // The identifier is given without braces and upper-cased, and contains() parses this same form
    // back.
    case IdRole: return folder.id.toString(QUuid::WithoutBraces).toUpper();
    case PathRole: return folder.path;
    case IsEnabledRole: return folder.isEnabled;
    case GrowthAlertEnabledRole: return folder.growthAlertEnabled;
    case LastScanAtRole: return QmlValue::of(folder.lastScanAt);
    case LastKnownSizeBytesRole: return QmlValue::of(folder.lastKnownSizeBytes);
    case SizeTextRole: return WatchedFolderValue(folder).sizeText();
    case ChangeSinceLastScanRole: return QmlValue::of(folder.changeSinceLastScan());
    case ChangeTextRole: return QmlValue::of(folder.changeSinceLastScan(), [](qint64 change) { return ByteFormatting::signedString(change); });
    case LastScanErrorRole: return QmlValue::of(folder.lastScanError);
    case SnoozedUntilRole: return QmlValue::of(folder.snoozedUntil);
    case LevelRole: return toRaw(folder.level());
    case IsScanningRole: return row.isScanning;
    case LargestChildrenRole: return largestChildren(row.scanResult);
    // Gives zero both before a scan and when the scan met no unreadable path.
    case PermissionErrorCountRole: return row.scanResult ? int(row.scanResult->permissionErrorPaths.size()) : 0;
    case ValueRole: return QVariant::fromValue(WatchedFolderValue(folder));
    case RowSizeTextRole: return WatchedFolderRowText::size(folder);
    case RowChangeTextRole: return WatchedFolderRowText::change(folder);
    // Reads the current time on each call; this is the role relativeTimeRoles returns, so its text
    // can be re-read as time passes.
    case ScannedTextRole: return WatchedFolderRowText::scanned(folder, now());
    case LargestItemsRole: return WatchedFolderRowText::largestItems(row.scanResult);
    case AccessibilityLabelRole: return WatchedFolderRowText::accessibilityLabel(folder);
    default: return {};
    }
}

QHash<int, QByteArray> WatchedFolderListModel::roleNames() const
{
    return {
        {IdRole, "id"},
        {DisplayNameRole, "displayName"},
        {PathRole, "path"},
        {IsEnabledRole, "isEnabled"},
        {GrowthAlertEnabledRole, "growthAlertEnabled"},
        {LastScanAtRole, "lastScanAt"},
        {LastKnownSizeBytesRole, "lastKnownSizeBytes"},
        {SizeTextRole, "sizeText"},
        {ChangeSinceLastScanRole, "changeSinceLastScan"},
        {ChangeTextRole, "changeText"},
        {LastScanErrorRole, "lastScanError"},
        {SnoozedUntilRole, "snoozedUntil"},
        {LevelRole, "level"},
        {IsScanningRole, "isScanning"},
        {LargestChildrenRole, "largestChildren"},
        {PermissionErrorCountRole, "permissionErrorCount"},
        {ValueRole, "folder"},
        {RowSizeTextRole, "rowSizeText"},
        {RowChangeTextRole, "rowChangeText"},
        {ScannedTextRole, "scannedText"},
        {LargestItemsRole, "largestItems"},
        {AccessibilityLabelRole, "accessibilityLabel"},
    };
}

bool WatchedFolderListModel::setRows(const QList<Row>& rows)
{
    // The key lambda tells applyRows to match old and new rows by folder identifier; its result is
    // passed on unchanged.
    return applyRows(m_rows, rows, [](const Row& row) { return row.folder.id; });
}

bool WatchedFolderListModel::contains(const QString& id) const
{
    // A string that does not parse gives a null QUuid, which is rejected up front so it never
    // matches a row.
    const QUuid wanted(id);
    return !wanted.isNull() && std::any_of(m_rows.cbegin(), m_rows.cend(), [&](const Row& row) { return row.folder.id == wanted; });
}
