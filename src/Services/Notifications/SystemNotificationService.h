/*
 * Declares the notification service over a shared DesktopNotificationCenter, so the center can
 * have other owners too; the default argument takes DesktopNotificationCenter::current(), and a
 * caller may pass another.
 */
#pragma once

#include "Services/Notifications/DesktopNotificationCenter.h"
#include "Services/Notifications/NotificationDelivering.h"

#include <memory>

// Posts the program's notifications through the desktop notification server.
class SystemNotificationService final : public NotificationDelivering {
public:
    explicit SystemNotificationService(std::shared_ptr<DesktopNotificationCenter> center = DesktopNotificationCenter::current());

    NotificationAuthorizationStatus authorizationStatus() override;
    Result<bool> requestAuthorization() override;
    void registerCategories() override;
    Result<void> deliver(const NotificationRequestPayload& payload) override;
    void cancelPending(const QStringList& identifiers) override;
    QStringList pendingIdentifiers() override;
    int deliveredCount() override;
    void removeAllDelivered() override;

private:
    // Never reset after construction, and every method dereferences it unchecked, so the
    // constructor must receive a non-null center.
    std::shared_ptr<DesktopNotificationCenter> m_center;
};
