/*
 * Drives the notification double inside ModelDoubles and the clock double for the notification
 * lab, and counts what the double has shown. reset() brings the double, and the notification
 * area's refusal flag and last error, back to their common state.
 */
#include "NotificationLabViewFixture.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/Areas/NotificationsModel.h"
#include "ApplicationModel/Doubles/ModelDoubles.h"

#include <chrono>

NotificationLabViewFixture::NotificationLabViewFixture(ModelDoubles& doubles, AppModel& model, QObject* parent)
    : QObject(parent), m_doubles(doubles), m_model(model)
{
}

void NotificationLabViewFixture::setAuthorization(const QString& status)
{
    // Any text except "denied", an empty one included, gives authorized.
    m_doubles.notifications->inner.setAuthorizationStatus(status == QStringLiteral("denied") ? NotificationAuthorizationStatus::denied
                                                                                             : NotificationAuthorizationStatus::authorized);
}

void NotificationLabViewFixture::advanceClock(int milliseconds)
{
    m_doubles.clock->advance(std::chrono::milliseconds(milliseconds));
}

int NotificationLabViewFixture::shownCount() const
{
    return static_cast<int>(m_doubles.notifications->inner.shownRequests().size());
}

void NotificationLabViewFixture::reset()
{
    auto& notifications = m_doubles.notifications->inner;
    notifications.setAuthorizationStatus(NotificationAuthorizationStatus::authorized);
    notifications.cancelPending({});
    notifications.removeAllDelivered();
    // The area's refusal flag and last error are set directly, besides the double's own status.
    m_model.notificationsArea().setNotificationAuthorizationDenied(false);
    m_model.notificationsArea().setLastNotificationError(std::nullopt);
}
