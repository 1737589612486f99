#pragma once

#include "ApplicationModel/ModelServices.h"
#include "Models/StorageLevel.h"
#include "Services/Notifications/NotificationAuthorizationStatus.h"
#include "Services/Notifications/NotificationKind.h"
#include "Services/Notifications/NotificationPreview.h"
#include "Services/Notifications/NotificationRequestPayload.h"

#include <QFuture>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The notification area of the model: the one delivery path of every notification the model
// posts, the permission state the views show, and the notification lab's queries. Every call of
// the notification service runs off the GUI thread. Lives on the GUI thread.
class NotificationsModel final : public QObject {
    Q_OBJECT

public:
    NotificationsModel(ModelServices& services, QObject* parent = nullptr);

    // Where the storage notifications and the samples take the model's live values from.
    void setLiveValues(std::function<NotificationPreviewValues()> liveValues) { m_liveValues = std::move(liveValues); }

    bool notificationAuthorizationDenied() const { return m_notificationAuthorizationDenied; }
    const std::optional<QString>& lastNotificationError() const { return m_lastNotificationError; }
    void setNotificationAuthorizationDenied(bool value);
    void setLastNotificationError(const std::optional<QString>& value);

    // Registers the categories and their buttons with the notification service.
    QFuture<void> registerCategories();

    // Asks for permission and keeps the answer in the settings.
    QFuture<void> enableNotifications();
    QFuture<NotificationAuthorizationStatus> notificationAuthorizationStatus();
    // A sample of `kind` after `delay` seconds; the failure's text, or nothing.
    QFuture<std::optional<QString>> sendPreviewNotification(NotificationKind kind, double delay);
    QFuture<void> cancelScheduledNotifications(const QStringList& identifiers);
    QFuture<QStringList> pendingNotificationIdentifiers();
    QFuture<int> deliveredNotificationCount();
    // Finishes once the notifications are gone, so a count asked for afterwards no longer sees them.
    QFuture<void> clearDeliveredNotifications();
    // The sample of `kind`, filled in with the model's live values as they are now.
    NotificationRequestPayload previewPayload(NotificationKind kind) const;
    // The one delivery path: asks for permission while none was asked for, delivers, and keeps
    // the outcome. The failure's text, or nothing.
    QFuture<std::optional<QString>> deliver(const NotificationRequestPayload& payload);
    // The same path for several notifications, delivered in this order.
    QFuture<void> deliverInTurn(const std::vector<NotificationRequestPayload>& payloads);
    // Posts the notification of a storage level the incident reported, when notifications are on.
    void notifyStorageLevel(StorageLevel level);

signals:
    void notificationAuthorizationDeniedChanged();
    void lastNotificationErrorChanged();

private:
    // On the GUI thread: keeps the outcome of a delivery and gives the failure's text.
    std::optional<QString> applyDelivery(const Result<void>& delivered);

    ModelServices& m_services;
    std::function<NotificationPreviewValues()> m_liveValues = [] { return NotificationPreviewValues{}; };
    bool m_notificationAuthorizationDenied = false;
    std::optional<QString> m_lastNotificationError;
};
