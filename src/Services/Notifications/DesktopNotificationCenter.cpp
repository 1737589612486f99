#include "Services/Notifications/DesktopNotificationCenter.h"

#include "Shared/Logging/Log.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QThread>
#include <QVariantMap>

#include <algorithm>

namespace {
constexpr int callTimeoutMilliseconds = 10'000;
const QString applicationName = QStringLiteral("Tallowmere");

// Urgency levels of the desktop notification protocol.
constexpr uchar normalUrgency = 1;
constexpr uchar criticalUrgency = 2;

// Servers that understand markup in the body would read "<", ">" and "&" in a folder's name
// as markup (a link, even), so the body goes out escaped to them and as plain text otherwise.
QString escapedBody(const QString& body)
{
    QString escaped;
    escaped.reserve(body.size());
    for (const QChar character : body) {
        if (character == u'&')
            escaped += QStringLiteral("&amp;");
        else if (character == u'<')
            escaped += QStringLiteral("&lt;");
        else if (character == u'>')
            escaped += QStringLiteral("&gt;");
        else
            escaped += character;
    }
    return escaped;
}

bool meansNoServer(const QDBusError& error)
{
    return error.type() == QDBusError::ServiceUnknown || error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}
} // namespace

DesktopNotificationCenter::DesktopNotificationCenter(QDBusConnection connection, std::shared_ptr<Clock> clock)
    : m_connection(std::move(connection))
    , m_schedule(std::move(clock), [this](const NotificationRequestPayload& payload) {
        if (auto shown = show(payload); !shown)
            qCWarning(Log::notifications) << "Could not show scheduled notification" << toRaw(payload.kind) << ":" << shown.error().description();
    })
{
    // The signals are taken from any sender and checked here: only the current owner of the
    // server's name, speaking of a notification it showed for us, is listened to.
    const bool listening = m_connection.connect(QString(), objectPath, interfaceName, QStringLiteral("ActionInvoked"),
                               this, SLOT(onActionInvoked(uint, QString, QDBusMessage)))
        && m_connection.connect(QString(), objectPath, interfaceName, QStringLiteral("NotificationClosed"),
            this, SLOT(onNotificationClosed(uint, uint, QDBusMessage)));
    if (!listening)
        qCWarning(Log::notifications) << "Not listening for notification responses:" << m_connection.lastError().message();
}

DesktopNotificationCenter::~DesktopNotificationCenter() = default;

namespace {
std::mutex currentMutex;
std::shared_ptr<DesktopNotificationCenter> currentCenter;

// The process's center lets go of its bus connection with the application, before the bus
// machinery itself is torn down at exit.
void releaseCurrentCenter()
{
    std::lock_guard lock(currentMutex);
    currentCenter.reset();
}
} // namespace

std::shared_ptr<DesktopNotificationCenter> DesktopNotificationCenter::current()
{
    std::lock_guard lock(currentMutex);
    if (!currentCenter) {
        currentCenter = std::make_shared<DesktopNotificationCenter>(QDBusConnection::sessionBus());
        if (auto* application = QCoreApplication::instance()) {
            // Responses are handled where the application's windows and model live.
            if (application->thread() != QThread::currentThread())
                currentCenter->moveToThread(application->thread());
            qAddPostRoutine(releaseCurrentCenter);
        }
    }
    return currentCenter;
}

std::expected<DesktopNotificationCenter::ServerAnswer, QDBusError> DesktopNotificationCenter::askServer()
{
    const auto call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("GetCapabilities"));
    const QDBusMessage reply = m_connection.call(call, QDBus::Block, callTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::unexpected(QDBusError(reply));
    return ServerAnswer{reply.service(), reply.arguments().value(0).toStringList()};
}

NotificationAuthorizationStatus DesktopNotificationCenter::authorizationStatus()
{
    return askServer() ? NotificationAuthorizationStatus::authorized : NotificationAuthorizationStatus::denied;
}

Result<bool> DesktopNotificationCenter::requestAuthorization()
{
    const auto answer = askServer();
    if (answer)
        return true;
    if (meansNoServer(answer.error()))
        return false;
    return std::unexpected(Failure(TallowmereError::notificationPermissionDenied()));
}

void DesktopNotificationCenter::setCategories(std::vector<NotificationCategory> categories)
{
    std::lock_guard lock(m_mutex);
    m_categories = std::move(categories);
}

std::vector<NotificationCategory> DesktopNotificationCenter::categories() const
{
    std::lock_guard lock(m_mutex);
    return m_categories;
}

QStringList DesktopNotificationCenter::actionsFor(NotificationKind kind) const
{
    // Pairs of action key and button title; "default" is the click on the notification itself.
    QStringList actions{NotificationResponse::defaultActionIdentifier, QString()};
    const QString category = categoryIdentifier(kind);
    std::lock_guard lock(m_mutex);
    for (const auto& registered : m_categories) {
        if (registered.identifier != category)
            continue;
        for (const auto action : registered.actions)
            actions << toRaw(action) << buttonTitle(action);
        break;
    }
    return actions;
}

Result<void> DesktopNotificationCenter::add(const NotificationRequestPayload& payload)
{
    if (payload.delay && *payload.delay >= 1.0) {
        m_schedule.schedule(payload, std::chrono::milliseconds(qRound64(*payload.delay * 1000.0)));
        return {};
    }
    // Showing a request now takes the place of a scheduled one with the same identifier.
    m_schedule.cancel({payload.identifier});
    return show(payload);
}

Result<void> DesktopNotificationCenter::show(const NotificationRequestPayload& payload)
{
    std::lock_guard showing(m_showMutex);
    const auto answer = askServer();
    if (!answer)
        return std::unexpected(Failure(PlatformError{PlatformError::Domain::Notifications, 0, answer.error().message()}));

    // Replace what this identifier shows, but only on the server that showed it: another
    // server hands out its own ids, and one of them may belong to someone else's notification.
    uint replacesId = 0;
    {
        std::lock_guard lock(m_mutex);
        if (const auto known = m_serverIdByIdentifier.constFind(payload.identifier); known != m_serverIdByIdentifier.constEnd()) {
            const auto shown = m_shown.find(*known);
            if (shown != m_shown.end() && shown->second.serverOwner == answer->owner)
                replacesId = *known;
        }
    }

    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(payload.kind == NotificationKind::storageCritical ? criticalUrgency : normalUrgency));
    hints.insert(QStringLiteral("category"), QStringLiteral("x-tallowmere.") + categoryIdentifier(payload.kind));
    // The installed desktop entry (tallowmere.desktop): the server takes the name and icon from it.
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("tallowmere"));
    const bool markup = answer->capabilities.contains(QStringLiteral("body-markup"));

    auto call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Notify"));
    call << applicationName << replacesId << QString() << payload.title << (markup ? escapedBody(payload.body) : payload.body)
         << actionsFor(payload.kind) << hints << qint32(-1);
    const QDBusMessage reply = m_connection.call(call, QDBus::Block, callTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::unexpected(Failure(PlatformError{PlatformError::Domain::Notifications, 0,
            reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage()}));

    const uint serverId = reply.arguments().value(0).toUInt();
    std::lock_guard lock(m_mutex);
    if (replacesId != 0 && replacesId != serverId)
        m_shown.erase(replacesId);
    if (const auto reused = m_shown.find(serverId); reused != m_shown.end() && reused->second.identifier != payload.identifier)
        m_serverIdByIdentifier.remove(reused->second.identifier);
    m_shown[serverId] = {payload.identifier, payload.userInfo, reply.service()};
    m_serverIdByIdentifier.insert(payload.identifier, serverId);
    return {};
}

void DesktopNotificationCenter::removePending(const QStringList& identifiers)
{
    m_schedule.cancel(identifiers);
}

QStringList DesktopNotificationCenter::pendingIdentifiers() const
{
    return m_schedule.pendingIdentifiers();
}

int DesktopNotificationCenter::deliveredCount()
{
    const auto answer = askServer();
    if (!answer)
        return 0;
    std::lock_guard lock(m_mutex);
    return int(std::count_if(m_shown.begin(), m_shown.end(),
        [&](const auto& shown) { return shown.second.serverOwner == answer->owner; }));
}

void DesktopNotificationCenter::removeDelivered()
{
    // Held throughout, so no notification shown meanwhile is forgotten without being closed.
    std::lock_guard showing(m_showMutex);
    const auto answer = askServer();
    std::vector<uint> ids;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [id, shown] : m_shown) {
            if (answer && shown.serverOwner == answer->owner)
                ids.push_back(id);
        }
        m_shown.clear();
        m_serverIdByIdentifier.clear();
    }
    for (const uint id : ids) {
        auto call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("CloseNotification"));
        call << id;
        // A server that no longer knows the id answers with an error: the notification is gone either way.
        const QDBusMessage reply = m_connection.call(call, QDBus::Block, callTimeoutMilliseconds);
        if (reply.type() != QDBusMessage::ReplyMessage)
            qCDebug(Log::notifications) << "Closing notification" << id << "answered" << reply.errorName() << reply.errorMessage();
    }
}

void DesktopNotificationCenter::setDelegate(std::weak_ptr<NotificationResponseHandling> delegate)
{
    std::lock_guard lock(m_mutex);
    m_delegate = std::move(delegate);
}

bool DesktopNotificationCenter::isCurrentOwner(const QString& sender)
{
    const auto* bus = m_connection.interface();
    if (!bus)
        return false;
    const QDBusReply<QString> owner = bus->serviceOwner(serviceName);
    return owner.isValid() && owner.value() == sender;
}

void DesktopNotificationCenter::onActionInvoked(uint id, const QString& actionKey, const QDBusMessage& message)
{
    const QString sender = message.service();
    NotificationResponse response;
    std::shared_ptr<NotificationResponseHandling> delegate;
    {
        std::lock_guard lock(m_mutex);
        const auto shown = m_shown.find(id);
        // Every client hears every server's signals: ids we did not get, or got from another
        // server, belong to someone else.
        if (shown == m_shown.end() || shown->second.serverOwner != sender)
            return;
        response = {actionKey, shown->second.userInfo};
        delegate = m_delegate.lock();
    }
    if (!isCurrentOwner(sender)) {
        qCWarning(Log::notifications) << "Ignored a notification action from" << sender << "which does not own" << serviceName;
        return;
    }
    if (delegate)
        delegate->didReceive(response);
}

void DesktopNotificationCenter::onNotificationClosed(uint id, uint /*reason*/, const QDBusMessage& message)
{
    std::lock_guard lock(m_mutex);
    const auto shown = m_shown.find(id);
    if (shown == m_shown.end() || shown->second.serverOwner != message.service())
        return;
    if (m_serverIdByIdentifier.value(shown->second.identifier) == id)
        m_serverIdByIdentifier.remove(shown->second.identifier);
    m_shown.erase(shown);
}
