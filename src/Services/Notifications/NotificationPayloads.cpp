/*
 * Builds the requests posted for storage incidents and watched-folder alerts. Byte counts become
 * text through ByteFormatting, and each identifier is derived from the subject, so reposting about
 * the same subject replaces the earlier notification.
 */
#include "Services/Notifications/NotificationPayloads.h"

#include "Shared/Formatting/ByteFormatting.h"

namespace NotificationPayloads {

QString storageBody(const QString& freeText, const QString& volumeName, const QString& reclaimableText)
{
    // Given "12.4 GB", "/" and "3 GB" this yields "12.4 GB free on /. 3 GB looks reclaimable."
    return freeText + QStringLiteral(" free on ") + volumeName + QStringLiteral(". ") + reclaimableText
        + QStringLiteral(" looks reclaimable.");
}

NotificationRequestPayload storageIncident(StorageLevel level, const StorageSnapshot& snapshot, qint64 reclaimableBytes)
{
    const bool critical = level == StorageLevel::critical;
    // Only critical maps to critical, so a warning and a critical notice carry different
    // identifiers and do not replace each other.
    return {
        .kind = critical ? NotificationKind::storageCritical : NotificationKind::storageWarning,
        .title = critical ? QStringLiteral("Storage critically low") : QStringLiteral("Storage running low"),
        .body = storageBody(ByteFormatting::string(snapshot.availableCapacity), snapshot.volumeName,
            ByteFormatting::string(reclaimableBytes)),
        .identifier = QStringLiteral("storage.") + toRaw(critical ? StorageLevel::critical : StorageLevel::warning),
        .userInfo = {},
        .delay = std::nullopt,
    };
}

QString folderIdentifierText(const WatchedFolder& folder)
{
    // Upper case without braces differs from QUuid's default braced, lower-case form, so
    // identifiers need this one helper to stay consistent.
    return folder.id.toString(QUuid::WithoutBraces).toUpper();
}

NotificationRequestPayload folderSizeAlert(const WatchedFolder& folder)
{
    // A folder never measured shows a size of 0; the path rides in user info so that Open folder
    // can reveal it.
    return {
        .kind = NotificationKind::watchedFolderThreshold,
        .title = folder.displayName + QStringLiteral(" is large"),
        .body = ByteFormatting::estimatedString(folder.lastKnownSizeBytes.value_or(0)) + QStringLiteral(" on disk."),
        .identifier = QStringLiteral("folder.threshold.") + folderIdentifierText(folder),
        .userInfo = {{QStringLiteral("path"), folder.path}},
        .delay = std::nullopt,
    };
}

NotificationRequestPayload folderGrowthAlert(const WatchedFolder& folder, qint64 growthBytes)
{
    // Uses the same id scheme as the size alert but under "folder.growth.", so one folder can show
    // both alerts at once.
    return {
        .kind = NotificationKind::growthAnomaly,
        .title = folder.displayName + QStringLiteral(" is growing fast"),
        .body = ByteFormatting::signedString(growthBytes) + QStringLiteral(" in the last 24 hours."),
        .identifier = QStringLiteral("folder.growth.") + folderIdentifierText(folder),
        .userInfo = {{QStringLiteral("path"), folder.path}},
        .delay = std::nullopt,
    };
}

} // namespace NotificationPayloads
