/*
 * Forwards each notification call to the desktop notification center it was given, adding only a
 * permission check and a log line when delivery succeeds. deliver reads the current authorization
 * status first and, when posting is not allowed, returns notificationPermissionDenied without
 * touching the center.
 */
#include "Services/Notifications/SystemNotificationService.h"

#include "Shared/Logging/Log.h"

SystemNotificationService::SystemNotificationService(std::shared_ptr<DesktopNotificationCenter> center)
    : m_center(std::move(center))
{
}

NotificationAuthorizationStatus SystemNotificationService::authorizationStatus()
{
    return m_center->authorizationStatus();
}

Result<bool> SystemNotificationService::requestAuthorization()
{
    return m_center->requestAuthorization();
}

void SystemNotificationService::registerCategories()
{
    m_center->setCategories(NotificationCategory::all());
}

Result<void> SystemNotificationService::deliver(const NotificationRequestPayload& payload)
{
    // Never asks for permission itself: the caller asks first when it has to.
    if (!allowsPosting(authorizationStatus()))
        return std::unexpected(Failure(TallowmereError::notificationPermissionDenied()));
    // A failure from the center is passed back as it is, and nothing is logged for it.
    if (auto added = m_center->add(payload); !added)
        return added;
    qCInfo(Log::notifications).noquote() << "Delivered" << toRaw(payload.kind);
    return {};
}

void SystemNotificationService::cancelPending(const QStringList& identifiers)
{
    m_center->removePending(identifiers);
}

QStringList SystemNotificationService::pendingIdentifiers()
{
    return m_center->pendingIdentifiers();
}

int SystemNotificationService::deliveredCount()
{
    return m_center->deliveredCount();
}

void SystemNotificationService::removeAllDelivered()
{
    m_center->removeDelivered();
}
