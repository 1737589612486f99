/*
 * Derives a watched folder's URL, size change, snooze state and level from its stored fields, and
 * round-trips the folder through a JSON object. Optional fields are written only when present and
 * read back through the reader's optional accessors. Bookmark bytes travel as Base64 text, decoded
 * strictly so corrupt text fails the whole folder instead of becoming empty data.
 */
#include "Models/WatchedFolder.h"

#include "Shared/Foundation/Json.h"
#include "Shared/Foundation/NumericConversion.h"

QUrl WatchedFolder::url() const
{
    // The stored path is a local file path, so it becomes a file: URL.
    return QUrl::fromLocalFile(path);
}

std::optional<qint64> WatchedFolder::changeSinceLastScan() const
{
    if (!lastKnownSizeBytes || !previousSizeBytes)
        return std::nullopt;
    // Order matters: last minus previous, so a size of 5000 after 8000 yields -3000.
    return NumericConversion::saturatingDifference(*lastKnownSizeBytes, *previousSizeBytes);
}

bool WatchedFolder::isSnoozed(const QDateTime& now) const
{
    // An expired snooze needs no clearing: once now passes it, the folder counts as not snoozed.
    return snoozedUntil && *snoozedUntil > now;
}

StorageLevel WatchedFolder::level() const
{
    if (!lastKnownSizeBytes)
        return StorageLevel::normal;
    // Sizes equal to a limit count as reaching it; with critical 100 and warning 50, a size of 100
    // is critical and 60 is warning.
    if (criticalBytes && *lastKnownSizeBytes >= *criticalBytes)
        return StorageLevel::critical;
    if (warningBytes && *lastKnownSizeBytes >= *warningBytes)
        return StorageLevel::warning;
    return StorageLevel::normal;
}

namespace {

std::optional<QByteArray> optionalData(Json::ObjectReader& reader, const QString& key)
{
    // A missing key means no bookmark; only present text is decoded.
    const auto text = reader.optionalString(key);
    if (!text)
        return std::nullopt;
    // AbortOnBase64DecodingErrors makes any invalid character fail the decode rather than being
    // skipped.
    auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        // Recording the failure on the reader makes the final ok() check reject the whole folder.
        reader.fail(key, QStringLiteral("not base64 data"));
        return std::nullopt;
    }
    return *decoded;
}

} // namespace

QJsonObject toJson(const WatchedFolder& folder)
{
    QJsonObject object{
        {QStringLiteral("id"), Json::uuidString(folder.id)},
        {QStringLiteral("displayName"), folder.displayName},
        {QStringLiteral("path"), folder.path},
        {QStringLiteral("isEnabled"), folder.isEnabled},
        {QStringLiteral("growthAlertEnabled"), folder.growthAlertEnabled},
    };
    Json::insertIfPresent(object, QStringLiteral("warningBytes"), folder.warningBytes);
    Json::insertIfPresent(object, QStringLiteral("criticalBytes"), folder.criticalBytes);
    Json::insertIfPresent(object, QStringLiteral("lastScanAt"), folder.lastScanAt);
    Json::insertIfPresent(object, QStringLiteral("lastKnownSizeBytes"), folder.lastKnownSizeBytes);
    Json::insertIfPresent(object, QStringLiteral("previousSizeBytes"), folder.previousSizeBytes);
    if (folder.lastScanError)
        object.insert(QStringLiteral("lastScanError"), *folder.lastScanError);
    Json::insertIfPresent(object, QStringLiteral("snoozedUntil"), folder.snoozedUntil);
    if (folder.bookmarkData)
        object.insert(QStringLiteral("bookmarkData"), QString::fromLatin1(folder.bookmarkData->toBase64()));
    return object;
}

std::expected<WatchedFolder, QString> watchedFolderFromJson(const QJsonObject& object)
{
    Json::ObjectReader reader(object);
    // Every field is read even after an earlier failure; the single ok() check afterwards decides.
    WatchedFolder folder{
        .id = reader.uuid(QStringLiteral("id")),
        .displayName = reader.string(QStringLiteral("displayName")),
        .path = reader.string(QStringLiteral("path")),
        .isEnabled = reader.boolean(QStringLiteral("isEnabled")),
        .warningBytes = reader.optionalInt64(QStringLiteral("warningBytes")),
        .criticalBytes = reader.optionalInt64(QStringLiteral("criticalBytes")),
        .growthAlertEnabled = reader.boolean(QStringLiteral("growthAlertEnabled")),
        .lastScanAt = reader.optionalDate(QStringLiteral("lastScanAt")),
        .lastKnownSizeBytes = reader.optionalInt64(QStringLiteral("lastKnownSizeBytes")),
        .previousSizeBytes = reader.optionalInt64(QStringLiteral("previousSizeBytes")),
        .lastScanError = reader.optionalString(QStringLiteral("lastScanError")),
        .snoozedUntil = reader.optionalDate(QStringLiteral("snoozedUntil")),
        .bookmarkData = optionalData(reader, QStringLiteral("bookmarkData")),
    };
    if (!reader.ok())
        return std::unexpected(reader.error());
    return folder;
}
