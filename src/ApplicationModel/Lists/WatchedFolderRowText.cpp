/*
 * Builds the display strings of a watched-folder row from the folder and its optional scan result.
 * Byte counts are formatted through ByteFormatting and times through DateFormatting. The list
 * model calls one function per role, and accessibilityLabel reuses size().
 */
#include "ApplicationModel/Lists/WatchedFolderRowText.h"

#include "Shared/Formatting/ByteFormatting.h"
#include "Shared/Formatting/DateFormatting.h"

#include <QFileInfo>
#include <QVariantMap>

#include <algorithm>

QString WatchedFolderRowText::size(const WatchedFolder& folder)
{
    if (!folder.lastKnownSizeBytes)
        return QStringLiteral("Not scanned");
    // A negative stored size is clamped to zero before formatting.
    return ByteFormatting::estimatedString(std::max<qint64>(0, *folder.lastKnownSizeBytes));
}

QString WatchedFolderRowText::change(const WatchedFolder& folder)
{
    const std::optional<qint64> delta = folder.changeSinceLastScan();
    // There is no change text when either size is missing or when the two sizes match.
    if (!delta || *delta == 0)
        return {};
    return ByteFormatting::signedString(*delta);
}

QString WatchedFolderRowText::scanned(const WatchedFolder& folder, const QDateTime& now)
{
    return QStringLiteral("Scanned ") + DateFormatting::relative(folder.lastScanAt, now);
}

QVariantList WatchedFolderRowText::largestItems(const std::optional<DirectoryScanResult>& result)
{
    QVariantList items;
    if (!result)
        return items;
    for (const ChildSize& child : result->largestChildren) {
        // Stops after largestItemCount entries (six), taking the children in the order the scan
        // result holds them.
        if (items.size() == largestItemCount)
            break;
        items.append(QVariantMap{
            {QStringLiteral("path"), child.path},
            {QStringLiteral("name"), QFileInfo(child.path).fileName()},
            {QStringLiteral("bytesText"), ByteFormatting::estimatedString(std::max<qint64>(0, child.bytes))},
        });
    }
    return items;
}

QString WatchedFolderRowText::accessibilityLabel(const WatchedFolder& folder)
{
    return QStringList{folder.displayName, folder.path, size(folder)}.join(QStringLiteral(", "));
}
