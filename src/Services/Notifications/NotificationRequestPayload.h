#pragma once

#include "Services/Notifications/NotificationKind.h"

#include <QMap>
#include <QString>

#include <optional>

// One notification to post. Posting a request whose identifier equals that of a pending or shown
// notification replaces that notification instead of adding a second one.
struct NotificationRequestPayload {
    NotificationKind kind = NotificationKind::storageWarning;
    QString title;
    QString body;
    QString identifier;
    // Kept with the notification and handed back with the user's response ("path" names a folder).
    QMap<QString, QString> userInfo;
    // Seconds until the notification shows; below 1 it shows at once.
    std::optional<double> delay;

    bool operator==(const NotificationRequestPayload&) const = default;
};
