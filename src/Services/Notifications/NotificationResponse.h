#pragma once

#include <QMap>
#include <QString>

// What the user did with one of our notifications: the button pressed (or a click on the body),
// and the user info the program kept for that notification when it posted it.
struct NotificationResponse {
    // The identifier the desktop reports for a click on the notification itself.
    static inline const QString defaultActionIdentifier = QStringLiteral("default");

    QString actionIdentifier;
    QMap<QString, QString> userInfo;

    bool operator==(const NotificationResponse&) const = default;
};

// Receives the responses of the notification center.
class NotificationResponseHandling {
public:
    virtual ~NotificationResponseHandling() = default;
    virtual void didReceive(const NotificationResponse& response) = 0;
};
