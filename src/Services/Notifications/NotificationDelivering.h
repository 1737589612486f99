#pragma once

#include "Services/Notifications/NotificationAuthorizationStatus.h"
#include "Services/Notifications/NotificationRequestPayload.h"
#include "Shared/Errors/Failure.h"

#include <QStringList>

// The interface through which the program posts and manages its notifications. Every call blocks
// until the notification system has answered and is safe from any thread.
class NotificationDelivering {
public:
    virtual ~NotificationDelivering() = default;

    virtual NotificationAuthorizationStatus authorizationStatus() = 0;
    // True when granted, false when refused; notificationPermissionDenied when the request fails.
    virtual Result<bool> requestAuthorization() = 0;
    // Registers the three categories with their buttons, replacing any earlier set.
    virtual void registerCategories() = 0;
    // Posts the notification, or schedules it when it has a delay. Fails with
    // notificationPermissionDenied without posting when posting is not allowed.
    virtual Result<void> deliver(const NotificationRequestPayload& payload) = 0;
    // Removes the scheduled notifications with these identifiers; every one when empty.
    // Notifications already shown are not touched.
    virtual void cancelPending(const QStringList& identifiers) = 0;
    // The identifiers of the scheduled notifications not yet shown, in the order scheduled.
    virtual QStringList pendingIdentifiers() = 0;
    // How many of the program's notifications are still shown.
    virtual int deliveredCount() = 0;
    // Takes every notification of the program that is still shown off the screen. Scheduled ones
    // stay scheduled.
    virtual void removeAllDelivered() = 0;
};
