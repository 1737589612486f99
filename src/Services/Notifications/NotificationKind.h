#pragma once

#include "Shared/Foundation/RawValue.h"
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
template <> std::optional<NotificationKind> fromRaw<NotificationKind>(const QString& raw);
// The category whose buttons a notification of this kind shows.
QString categoryIdentifier(NotificationKind kind);
