#pragma once

#include <QString>

// Whether the application may post notifications.
enum class NotificationAuthorizationStatus {
    notDetermined,
    denied,
    authorized,
    provisional,
    ephemeral,
};

// Posting is allowed only in these states.
inline bool allowsPosting(NotificationAuthorizationStatus status)
{
    return status == NotificationAuthorizationStatus::authorized || status == NotificationAuthorizationStatus::provisional;
}
