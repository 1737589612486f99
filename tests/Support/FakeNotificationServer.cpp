/*
 * Serves a fake freedesktop notification service on the bus at a given address, from its own
 * thread, so tests can see what a client sent and answer it with signals. The constructor starts
 * that thread and blocks until it reports the connection's unique name, which is empty when
 * connecting, exporting the object or taking the service name failed. The served object and the
 * test-side accessors share one State under one mutex, both held by shared_ptr so either side
 * keeps them alive. Signals go out over the thread's named connection, and the destructor ends the
 * thread's event loop and waits for it.
 */
#include "Support/FakeNotificationServer.h"

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>

#include <atomic>
#include <future>

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
// Gives each server a distinct connection name, so two servers in one process never share one
// named connection.
std::atomic<int> serverCounter{0};
} // namespace

class FakeNotificationServerObject : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    FakeNotificationServerObject(std::shared_ptr<std::mutex> mutex, std::shared_ptr<FakeNotificationServer::State> state)
        : m_mutex(std::move(mutex)), m_state(std::move(state)) {}

public slots:
    QStringList GetCapabilities()
    {
        std::lock_guard lock(*m_mutex);
        return m_state->capabilities;
    }

    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = QStringLiteral("Tallowmere tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }

    // When a failure is set, the call is still recorded but never shown, and the returned 0 is not
    // sent because the error reply already answered the call. Otherwise an id is reused only while
    // it is still shown: with 3 shown, replacesId 3 returns 3; after 3 was closed, it gets nextId,
    // which then advances.
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
        const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout)
    {
        std::lock_guard lock(*m_mutex);
        FakeNotificationServer::Notification notification{0, appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout};
        if (m_state->notifyError) {
            m_state->notifyCalls.push_back(notification);
            sendErrorReply(m_state->notifyError->first, m_state->notifyError->second);
            return 0;
        }
        notification.id = (replacesId != 0 && m_state->shown.contains(replacesId)) ? replacesId : m_state->nextId++;
        m_state->notifyCalls.push_back(notification);
        m_state->shown[notification.id] = notification;
        return notification.id;
    }

    // Closing an id that is not shown erases nothing, but the call is still recorded.
    void CloseNotification(uint id)
    {
        std::lock_guard lock(*m_mutex);
        m_state->closeCalls.push_back(id);
        m_state->shown.erase(id);
    }

private:
    std::shared_ptr<std::mutex> m_mutex;
    std::shared_ptr<FakeNotificationServer::State> m_state;
};

class FakeNotificationServer::Thread : public QThread {
public:
    Thread(QString address, QString connectionName, std::shared_ptr<std::mutex> mutex, std::shared_ptr<State> state)
        : m_address(std::move(address)), m_connectionName(std::move(connectionName)), m_mutex(std::move(mutex)), m_state(std::move(state)) {}

    std::promise<QString> ready;

protected:
    // The served object and its registration must belong to this thread, or calls to it would
    // wait for the test's thread, which is blocked in the very call.
    void run() override
    {
        QString uniqueName;
        {
            QDBusConnection connection = QDBusConnection::connectToBus(m_address, m_connectionName);
            FakeNotificationServerObject object(m_mutex, m_state);
            if (connection.isConnected()
                && connection.registerObject(path, &object, QDBusConnection::ExportAllSlots)
                && connection.registerService(service))
                uniqueName = connection.baseService();
            // Set before exec so the constructor stops waiting; on an empty name run returns
            // without a loop.
            ready.set_value(uniqueName);
            if (!uniqueName.isEmpty())
                exec();
            connection.unregisterObject(path);
        }
        QDBusConnection::disconnectFromBus(m_connectionName);
    }

private:
    QString m_address;
    QString m_connectionName;
    std::shared_ptr<std::mutex> m_mutex;
    std::shared_ptr<State> m_state;
};

FakeNotificationServer::FakeNotificationServer(const QString& address, QStringList capabilities)
    : m_mutex(std::make_shared<std::mutex>())
    , m_state(std::make_shared<State>())
    , m_connectionName(QStringLiteral("fake-notification-server-%1").arg(serverCounter.fetch_add(1)))
{
    m_state->capabilities = std::move(capabilities);
    m_thread = std::make_unique<Thread>(address, m_connectionName, m_mutex, m_state);
    auto ready = m_thread->ready.get_future();
    m_thread->start();
    // Waits without a time limit until run sets the promise.
    m_uniqueName = ready.get();
}

FakeNotificationServer::~FakeNotificationServer()
{
    // quit ends exec; where exec never ran, wait returns once run has finished.
    m_thread->quit();
    m_thread->wait();
}

std::vector<FakeNotificationServer::Notification> FakeNotificationServer::notifyCalls() const
{
    std::lock_guard lock(*m_mutex);
    return m_state->notifyCalls;
}

std::vector<uint> FakeNotificationServer::closeCalls() const
{
    std::lock_guard lock(*m_mutex);
    return m_state->closeCalls;
}

std::map<uint, FakeNotificationServer::Notification> FakeNotificationServer::shown() const
{
    std::lock_guard lock(*m_mutex);
    return m_state->shown;
}

void FakeNotificationServer::failNotify(const QString& errorName, const QString& message)
{
    std::lock_guard lock(*m_mutex);
    m_state->notifyError = {errorName, message};
}

void FakeNotificationServer::emitActionInvoked(uint id, const QString& actionKey)
{
    // The named connection is the one the thread opened, so this works only while the thread still
    // holds it.
    sendNotificationSignal(QDBusConnection(m_connectionName), QStringLiteral("ActionInvoked"), {id, actionKey});
}

void FakeNotificationServer::emitNotificationClosed(uint id, uint reason)
{
    {
        std::lock_guard lock(*m_mutex);
        // Erased before the signal goes out, so shown() already agrees with what listeners are
        // told.
        m_state->shown.erase(id);
    }
    sendNotificationSignal(QDBusConnection(m_connectionName), QStringLiteral("NotificationClosed"), {id, reason});
}

void FakeNotificationServer::releaseName()
{
    // Drops only the well-known name; the object stays registered under the unique name.
    QDBusConnection(m_connectionName).interface()->unregisterService(service);
}

void sendNotificationSignal(QDBusConnection connection, const QString& member, const QVariantList& arguments)
{
    // No destination is set, so the bus broadcasts the signal to every matching listener.
    auto signal = QDBusMessage::createSignal(path, interface, member);
    signal.setArguments(arguments);
    connection.send(signal);
    // The bus handles one connection's messages in order: once it answers this, the signal has
    // been passed on to every listener.
    connection.interface()->serviceOwner(QStringLiteral("org.freedesktop.DBus"));
}

#include "FakeNotificationServer.moc"
