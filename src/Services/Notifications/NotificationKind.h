#pragma once

#include <QString>

#include <optional>

// The six kinds of notification the program posts. The raw value names the kind in the log.
enum class NotificationKind {
    storageWarning,
    storageCritical,
    watchedFolderThreshold,
    growthAnomaly,
    cleanupCompleted,
    cleanupFailed,
};

QString toRaw(NotificationKind kind);
std::optional<NotificationKind> notificationKindFromRaw(const QString& raw);
// The category whose buttons a notification of this kind shows.
QString categoryIdentifier(NotificationKind kind);
