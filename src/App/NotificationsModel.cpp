/*
 * Exposes the notification commands as QFuture results. Calls that reach the notification service
 * run it on the services' own thread pool. The service pointer is captured into each task by
 * value, so the task never reaches through this object. The other commands answer at once with a
 * ready future holding nothing, an empty optional or zero. The two setters emit their change
 * signal through assignIfChanged.
 */
#include "App/NotificationsModel.h"

#include "App/ChangeTest.h"

#include <QtConcurrent/QtConcurrentRun>

NotificationsModel::NotificationsModel(ModelServices& services, QObject* parent) : QObject(parent), m_services(services) {}

void NotificationsModel::setNotificationAuthorizationDenied(bool value)
{
    assignIfChanged(m_notificationAuthorizationDenied, value, this, &NotificationsModel::notificationAuthorizationDeniedChanged);
}

void NotificationsModel::setLastNotificationError(const std::optional<QString>& value)
{
    assignIfChanged(m_lastNotificationError, value, this, &NotificationsModel::lastNotificationErrorChanged);
}

QFuture<void> NotificationsModel::registerCategories()
{
    // The caller gets the future at once; registration itself runs on servicePool, off the calling
    // thread.
    return QtConcurrent::run(&m_services.servicePool, [notifications = m_services.notifications] { notifications->registerCategories(); });
}

// The commands below are filled in with the notification commands and the notification lab.

QFuture<void> NotificationsModel::enableNotifications()
{
    return QtFuture::makeReadyFuture();
}

QFuture<NotificationAuthorizationStatus> NotificationsModel::notificationAuthorizationStatus()
{
    // The authorization status is read on the pool, and the future carries it back to whoever
    // continues on it.
    return QtConcurrent::run(&m_services.servicePool, [notifications = m_services.notifications] { return notifications->authorizationStatus(); });
}

QFuture<std::optional<QString>> NotificationsModel::sendPreviewNotification(NotificationKind, double)
{
    return QtFuture::makeReadyFuture(std::optional<QString>{});
}

QFuture<void> NotificationsModel::cancelScheduledNotifications(const QStringList&)
{
    return QtFuture::makeReadyFuture();
}

QFuture<QStringList> NotificationsModel::pendingNotificationIdentifiers()
{
    // The identifiers of pending notifications come back as the future's result once the pool task
    // returns.
    return QtConcurrent::run(&m_services.servicePool, [notifications = m_services.notifications] { return notifications->pendingIdentifiers(); });
}

QFuture<int> NotificationsModel::deliveredNotificationCount()
{
    // A ready zero: callers see no delivered notifications.
    return QtFuture::makeReadyFuture(0);
}

void NotificationsModel::clearDeliveredNotifications() {}

QFuture<std::optional<QString>> NotificationsModel::deliver(const NotificationRequestPayload&)
{
    return QtFuture::makeReadyFuture(std::optional<QString>{});
}

void NotificationsModel::notifyStorageLevel(StorageLevel) {}
