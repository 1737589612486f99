#pragma once

#include "Services/Notifications/NotificationDelivering.h"

#include <mutex>
#include <vector>

// Keeps notifications in memory instead of showing them: for tests of the code that posts them.
// Follows the desktop service's rules (permission, delays, replacement by identifier) without
// any time passing: delayed requests stay pending until `showPending()`.
class InMemoryNotificationService final : public NotificationDelivering {
public:
    explicit InMemoryNotificationService(NotificationAuthorizationStatus status = NotificationAuthorizationStatus::authorized);

    NotificationAuthorizationStatus authorizationStatus() override;
    // Answers with `grantOnRequest` and sets the status to match.
    Result<bool> requestAuthorization() override;
    void registerCategories() override;
    Result<void> deliver(const NotificationRequestPayload& payload) override;
    void cancelPending(const QStringList& identifiers) override;
    QStringList pendingIdentifiers() override;
    int deliveredCount() override;
    void removeAllDelivered() override;

    void setAuthorizationStatus(NotificationAuthorizationStatus status);
    void setGrantOnRequest(bool grant);
    // Every request shown, oldest first, replaced ones included.
    std::vector<NotificationRequestPayload> shownRequests() const;
    // What is on screen: the latest request of each identifier, in the order first shown.
    std::vector<NotificationRequestPayload> visibleNotifications() const;
    int categoryRegistrations() const;
    // Shows every pending request, as if their time had come.
    void showPending();

private:
    void showLocked(const NotificationRequestPayload& payload);

    mutable std::mutex m_mutex;
    NotificationAuthorizationStatus m_status;
    bool m_grantOnRequest = true;
    int m_categoryRegistrations = 0;
    std::vector<NotificationRequestPayload> m_shown;
    std::vector<NotificationRequestPayload> m_visible;
    std::vector<NotificationRequestPayload> m_pending;
};
