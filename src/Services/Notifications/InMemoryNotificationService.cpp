/*
 * Stands in for the desktop notification service in tests by keeping requests in three lists under
 * one mutex: pending holds delayed requests, shown holds every request ever displayed, and visible
 * holds what would be on screen now. deliver checks the permission and drops any pending request
 * with the same identifier. It then either queues the request or shows it at once through
 * showLocked, and showPending later moves the whole queue through that same path. Each public
 * method takes the mutex itself, so showLocked runs only with it already held.
 */
#include "Services/Notifications/InMemoryNotificationService.h"

#include <algorithm>

InMemoryNotificationService::InMemoryNotificationService(NotificationAuthorizationStatus status) : m_status(status) {}

NotificationAuthorizationStatus InMemoryNotificationService::authorizationStatus()
{
    std::lock_guard lock(m_mutex);
    return m_status;
}

Result<bool> InMemoryNotificationService::requestAuthorization()
{
    std::lock_guard lock(m_mutex);
    // The status follows the answer, so a later deliver sees authorized after a grant and denied
    // after a refusal.
    m_status = m_grantOnRequest ? NotificationAuthorizationStatus::authorized : NotificationAuthorizationStatus::denied;
    return m_grantOnRequest;
}

void InMemoryNotificationService::registerCategories()
{
    std::lock_guard lock(m_mutex);
    ++m_categoryRegistrations;
}

Result<void> InMemoryNotificationService::deliver(const NotificationRequestPayload& payload)
{
    std::lock_guard lock(m_mutex);
    // Fails before touching any list, so a refused request neither queues nor replaces a pending
    // one.
    if (!allowsPosting(m_status))
        return std::unexpected(Failure(TallowmereError::notificationPermissionDenied()));
    // With "a" pending, delivering "a" again without a delay drops the pending copy and shows the
    // new one.
    std::erase_if(m_pending, [&](const auto& pending) { return pending.identifier == payload.identifier; });
    // A delay of 0.5 counts as none and shows at once; 1.0 and above waits for showPending.
    if (payload.delay && *payload.delay >= 1.0)
        m_pending.push_back(payload);
    else
        showLocked(payload);
    return {};
}

void InMemoryNotificationService::showLocked(const NotificationRequestPayload& payload)
{
    m_shown.push_back(payload);
    const auto visible = std::find_if(m_visible.begin(), m_visible.end(),
        [&](const auto& shown) { return shown.identifier == payload.identifier; });
    // Updating in place keeps the identifier's first-shown position in visible.
    if (visible != m_visible.end())
        *visible = payload;
    else
        m_visible.push_back(payload);
}

void InMemoryNotificationService::cancelPending(const QStringList& identifiers)
{
    std::lock_guard lock(m_mutex);
    if (identifiers.isEmpty())
        m_pending.clear();
    else
        std::erase_if(m_pending, [&](const auto& pending) { return identifiers.contains(pending.identifier); });
}

QStringList InMemoryNotificationService::pendingIdentifiers()
{
    std::lock_guard lock(m_mutex);
    QStringList identifiers;
    for (const auto& pending : m_pending)
        identifiers.append(pending.identifier);
    return identifiers;
}

int InMemoryNotificationService::deliveredCount()
{
    std::lock_guard lock(m_mutex);
    return int(m_visible.size());
}

void InMemoryNotificationService::removeAllDelivered()
{
    std::lock_guard lock(m_mutex);
    // Only visible is cleared; the shown history and the pending queue stay.
    m_visible.clear();
}

void InMemoryNotificationService::setAuthorizationStatus(NotificationAuthorizationStatus status)
{
    std::lock_guard lock(m_mutex);
    m_status = status;
}

void InMemoryNotificationService::setGrantOnRequest(bool grant)
{
    std::lock_guard lock(m_mutex);
    m_grantOnRequest = grant;
}

std::vector<NotificationRequestPayload> InMemoryNotificationService::shownRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_shown;
}

std::vector<NotificationRequestPayload> InMemoryNotificationService::visibleNotifications() const
{
    std::lock_guard lock(m_mutex);
    return m_visible;
}

int InMemoryNotificationService::categoryRegistrations() const
{
    std::lock_guard lock(m_mutex);
    return m_categoryRegistrations;
}

void InMemoryNotificationService::showPending()
{
    std::lock_guard lock(m_mutex);
    // Shows in queue order; the queue is cleared after the loop, since showLocked does not touch
    // it.
    for (const auto& pending : m_pending)
        showLocked(pending);
    m_pending.clear();
}
