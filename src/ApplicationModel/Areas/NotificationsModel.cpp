/*
 * Runs every call of the notification service as a pool job and applies results back on the
 * model's thread. There applyDelivery turns each delivery outcome into the denied flag and last
 * error that the views read. deliver, sendPreviewNotification and deliverInTurn all deliver
 * through deliverAskingFirst, which requests permission on the worker while the status is still
 * undetermined. enableNotifications stores the user's answer in the settings. notifyStorageLevel
 * builds a storage incident payload from the live values and delivers it only when notifications
 * are enabled and a storage snapshot exists.
 */
#include "ApplicationModel/Areas/NotificationsModel.h"

#include "ApplicationModel/ChangeTest.h"
#include "ApplicationModel/PoolTask.h"
#include "Persistence/SettingsStore.h"
#include "Services/Notifications/NotificationPayloads.h"
#include "Shared/Logging/Log.h"

namespace {
// On a worker: asks for permission while it was never asked for (then registers the buttons),
// and delivers. The desktop never leaves the question open, but another service may.
Result<void> deliverAskingFirst(NotificationDelivering& notifications, const NotificationRequestPayload& payload)
{
    // Only an undetermined status leads to a request; granted or denied go straight to delivery.
    // The request's own result is discarded because deliver's result carries the outcome.
    if (notifications.authorizationStatus() == NotificationAuthorizationStatus::notDetermined) {
        (void)notifications.requestAuthorization();
        // Categories are registered right after the first request, before that first notification
        // is delivered.
        notifications.registerCategories();
    }
    return notifications.deliver(payload);
}
} // namespace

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
    return PoolTask::run(m_services.servicePool, this, [notifications = m_services.notifications] { notifications->registerCategories(); });
}

QFuture<void> NotificationsModel::enableNotifications()
{
    return PoolTask::run(m_services.servicePool, this, [notifications = m_services.notifications] {
        auto answer = notifications->requestAuthorization();
        // A failed request and a refusal are both treated as not granted; categories are
        // registered only on a yes.
        if (answer && *answer)
            notifications->registerCategories();
        return answer;
    }).then(this, [this](const Result<bool>& answer) {
        const bool granted = answer && *answer;
        // The setting follows the answer, so a refusal or an error also switches notifications off
        // in the settings.
        m_services.settings->setNotificationsEnabled(granted);
        setNotificationAuthorizationDenied(!granted);
    });
}

QFuture<NotificationAuthorizationStatus> NotificationsModel::notificationAuthorizationStatus()
{
    return PoolTask::run(m_services.servicePool, this, [notifications = m_services.notifications] { return notifications->authorizationStatus(); });
}

QFuture<std::optional<QString>> NotificationsModel::sendPreviewNotification(NotificationKind kind, double delay)
{
    auto sample = previewPayload(kind);
    sample.delay = delay; // set even when 0: below one second the sample shows at once
    return PoolTask::run(m_services.servicePool, this, [notifications = m_services.notifications, sample] {
        // Registered on every preview, whether or not permission was already asked for.
        notifications->registerCategories();
        return deliverAskingFirst(*notifications, sample);
    }).then(this, [this](const Result<void>& delivered) { return applyDelivery(delivered); });
}

QFuture<void> NotificationsModel::cancelScheduledNotifications(const QStringList& identifiers)
{
    return PoolTask::run(m_services.servicePool, this,
        [notifications = m_services.notifications, identifiers] { notifications->cancelPending(identifiers); });
}

QFuture<QStringList> NotificationsModel::pendingNotificationIdentifiers()
{
    return PoolTask::run(m_services.servicePool, this, [notifications = m_services.notifications] { return notifications->pendingIdentifiers(); });
}

QFuture<int> NotificationsModel::deliveredNotificationCount()
{
    return PoolTask::run(m_services.servicePool, this, [notifications = m_services.notifications] { return notifications->deliveredCount(); });
}

QFuture<void> NotificationsModel::clearDeliveredNotifications()
{
    return PoolTask::run(m_services.servicePool, this, [notifications = m_services.notifications] { notifications->removeAllDelivered(); });
}

NotificationRequestPayload NotificationsModel::previewPayload(NotificationKind kind) const
{
    return NotificationPreview::payload(kind, m_liveValues());
}

QFuture<std::optional<QString>> NotificationsModel::deliver(const NotificationRequestPayload& payload)
{
    return PoolTask::run(m_services.servicePool, this,
        [notifications = m_services.notifications, payload] { return deliverAskingFirst(*notifications, payload); })
        .then(this, [this](const Result<void>& delivered) { return applyDelivery(delivered); });
}

QFuture<void> NotificationsModel::deliverInTurn(const std::vector<NotificationRequestPayload>& payloads)
{
    // One job for all, so the second is never shown before the first.
    return PoolTask::run(m_services.servicePool, this,
                         [notifications = m_services.notifications, payloads] {
                             // Outcomes are collected on the worker and applied afterwards in the
                             // same order, so the last one decides the final state. Example: first
                             // fails, second succeeds gives denied false and no error.
                             std::vector<Result<void>> outcomes;
                             for (const auto& payload : payloads)
                                 outcomes.push_back(deliverAskingFirst(*notifications, payload));
                             return outcomes;
                         })
        .then(this, [this](const std::vector<Result<void>>& outcomes) {
            for (const auto& delivered : outcomes)
                applyDelivery(delivered);
        });
}

std::optional<QString> NotificationsModel::applyDelivery(const Result<void>& delivered)
{
    // Any success clears both the denied flag and the error. Any failure, whatever its cause, sets
    // denied to true and keeps its description.
    if (delivered) {
        setNotificationAuthorizationDenied(false);
        setLastNotificationError(std::nullopt);
        return std::nullopt;
    }
    const QString message = delivered.error().description();
    setNotificationAuthorizationDenied(true);
    setLastNotificationError(message);
    qCCritical(Log::notifications).noquote() << QStringLiteral("Delivery failed: ") + message;
    return message;
}

void NotificationsModel::notifyStorageLevel(StorageLevel level)
{
    qCInfo(Log::storage).noquote() << QStringLiteral("Storage incident escalated to ") + toRaw(level);
    // The escalation is logged even when notifications are off. Nothing is delivered then, nor
    // when the live values hold no storage snapshot.
    if (!m_services.settings->notificationsEnabled())
        return;
    const auto values = m_liveValues();
    if (!values.storage)
        return;
    deliver(NotificationPayloads::storageIncident(level, *values.storage, values.estimatedReclaimableBytes));
}
