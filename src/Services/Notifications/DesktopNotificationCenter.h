#pragma once

#include "Services/Notifications/NotificationAuthorizationStatus.h"
#include "Services/Notifications/NotificationCategory.h"
#include "Services/Notifications/NotificationRequestPayload.h"
#include "Services/Notifications/NotificationResponse.h"
#include "Services/Notifications/NotificationSchedule.h"
#include "Shared/Errors/Failure.h"
#include "Shared/Foundation/Clock.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// The process's end of the desktop notification server (org.freedesktop.Notifications on the
// session bus). It keeps what the server does not: the registered categories, the scheduled
// notifications, which server id shows which of our requests, and the user info of each shown
// notification, which is what a response carries back (nothing of it is taken from the bus).
//
// Responses arrive on the thread this object lives on, which should run an event loop; the
// process-wide `current()` center lives on the application's main thread.
class DesktopNotificationCenter : public QObject {
    Q_OBJECT

public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");

    explicit DesktopNotificationCenter(QDBusConnection connection, std::shared_ptr<Clock> clock = SystemClock::shared());
    ~DesktopNotificationCenter() override;

    // The center of the process, on the session bus, made on first use.
    static std::shared_ptr<DesktopNotificationCenter> current();

    // Authorized when a notification server answers, denied when none does.
    NotificationAuthorizationStatus authorizationStatus();
    // True when a server answers, false when none owns the name; notificationPermissionDenied
    // when the question cannot be asked (no session bus, no reply).
    Result<bool> requestAuthorization();

    void setCategories(std::vector<NotificationCategory> categories);
    std::vector<NotificationCategory> categories() const;

    // Shows the notification now, or schedules it when its delay is at least one second.
    // A scheduled request that fails to show later is logged.
    Result<void> add(const NotificationRequestPayload& payload);
    void removePending(const QStringList& identifiers);
    QStringList pendingIdentifiers() const;

    // The notifications shown for us by the server that answers now: the ids it gave us that it
    // has not reported closed. None when no server answers.
    int deliveredCount();
    // Asks the answering server to close each of them (CloseNotification) and forgets them, with
    // whatever other servers showed, which can no longer be reached.
    void removeDelivered();

    // The center keeps its delegate weakly: responses stop when the delegate goes.
    void setDelegate(std::weak_ptr<NotificationResponseHandling> delegate);

private slots:
    void onActionInvoked(uint id, const QString& actionKey, const QDBusMessage& message);
    void onNotificationClosed(uint id, uint reason, const QDBusMessage& message);

private:
    struct ServerAnswer {
        QString owner; // the unique bus name of the server that answered
        QStringList capabilities;
    };
    struct ShownNotification {
        QString identifier;
        QMap<QString, QString> userInfo;
        QString serverOwner;
    };

    std::expected<ServerAnswer, QDBusError> askServer();
    Result<void> show(const NotificationRequestPayload& payload);
    QStringList actionsFor(NotificationKind kind) const;
    bool isCurrentOwner(const QString& sender);

    QDBusConnection m_connection;
    mutable std::mutex m_mutex;
    std::mutex m_showMutex; // one Notify at a time, so a replacement always sees the id it replaces
    std::vector<NotificationCategory> m_categories;
    std::map<uint, ShownNotification> m_shown;
    QHash<QString, uint> m_serverIdByIdentifier;
    std::weak_ptr<NotificationResponseHandling> m_delegate;
    NotificationSchedule m_schedule; // last: its thread ends before the rest goes
};
