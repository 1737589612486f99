#pragma once

#include "Models/StorageLevel.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <expected>
#include <optional>

// A folder the user asked to watch: repositories are sought only beneath watched folders. Carries
// its own size limits and the state of its last scan. Identified by `id`.
struct WatchedFolder {
    QUuid id;
    // The folder's last path component when it was added.
    QString displayName;
    // Standardized absolute path; unique among watched folders.
    QString path;
    // Whether the folder takes part in repository discovery, watching and automatic rescans.
    bool isEnabled = true;
    // Folder size at or above which the folder's level is warning.
    std::optional<qint64> warningBytes;
    // Folder size at or above which the folder's level is critical.
    std::optional<qint64> criticalBytes;
    bool growthAlertEnabled = true;
    // When the last successful scan finished.
    std::optional<QDateTime> lastScanAt;
    std::optional<qint64> lastKnownSizeBytes;
    // The size the scan before the last one found.
    std::optional<qint64> previousSizeBytes;
    // The last scan's problem: a failure's description or the note on unreadable items.
    std::optional<QString> lastScanError;
    // Alerts and automatic rescans of this folder are held back until then.
    std::optional<QDateTime> snoozedUntil;
    // Opaque bytes kept as read; nothing sets them.
    std::optional<QByteArray> bookmarkData;

    QUrl url() const;
    // Last size minus the one before it; absent until two scans are known. Negative when it shrank.
    std::optional<qint64> changeSinceLastScan() const;
    // True only while `snoozedUntil` lies strictly after `now`.
    bool isSnoozed(const QDateTime& now) const;
    // Critical is checked first; an absent limit never applies, one of 0 or less always does.
    // A folder never scanned is normal.
    StorageLevel level() const;

    bool operator==(const WatchedFolder&) const = default;
};

// Absent optionals write no key.
QJsonObject toJson(const WatchedFolder& folder);
// `id`, `displayName`, `path`, `isEnabled` and `growthAlertEnabled` are required.
std::expected<WatchedFolder, QString> watchedFolderFromJson(const QJsonObject& object);
