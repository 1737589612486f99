#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// A desktop notification server (org.freedesktop.Notifications) for tests. It serves from a
// thread of its own, so the code under test may call it blockingly from the test's thread,
// records every Notify and CloseNotification, keeps what is shown (replaces_id replaces), and
// emits ActionInvoked and NotificationClosed on request.
class FakeNotificationServer {
public:
    struct Notification {
        uint id = 0;
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        qint32 expireTimeout = 0;
    };
    struct State {
        QStringList capabilities;
        std::vector<Notification> notifyCalls;
        std::vector<uint> closeCalls;
        std::map<uint, Notification> shown;
        uint nextId = 1;
        std::optional<std::pair<QString, QString>> notifyError; // name and message
    };

    // Owns the server's name on the bus at `address` until destroyed or released.
    explicit FakeNotificationServer(const QString& address, QStringList capabilities = {QStringLiteral("actions"), QStringLiteral("body")});
    ~FakeNotificationServer();
    FakeNotificationServer(const FakeNotificationServer&) = delete;
    FakeNotificationServer& operator=(const FakeNotificationServer&) = delete;

    bool isServing() const { return !m_uniqueName.isEmpty(); }
    QString uniqueName() const { return m_uniqueName; }

    std::vector<Notification> notifyCalls() const;
    std::vector<uint> closeCalls() const;
    std::map<uint, Notification> shown() const;
    // Makes every later Notify fail with this D-Bus error.
    void failNotify(const QString& errorName, const QString& message);

    void emitActionInvoked(uint id, const QString& actionKey);
    void emitNotificationClosed(uint id, uint reason);
    // Gives up the server's name (the connection stays).
    void releaseName();

private:
    class Thread;
    std::shared_ptr<std::mutex> m_mutex;
    std::shared_ptr<State> m_state;
    std::unique_ptr<Thread> m_thread;
    QString m_connectionName;
    QString m_uniqueName;
};

// Sends one signal on the notification interface from `connection`, then waits for the bus to
// answer a call from the same connection, so the signal is on its way before this returns.
void sendNotificationSignal(QDBusConnection connection, const QString& member, const QVariantList& arguments);
