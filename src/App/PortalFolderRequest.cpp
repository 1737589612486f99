/*
 * Asks the desktop portal over D-Bus for one or more folders, in three asynchronous steps.
 * askVersion reads the FileChooser interface's version property. openChooser subscribes to the
 * Response signal at the expected request path, then calls OpenFile. handleResponse turns the
 * answer into local paths. Every way out, including a missing bus, a D-Bus error or a portal too
 * old for folders, goes through finish, which accepts only the first answer, drops the
 * subscription and queues the completion followed by deleteLater. The pending-call watchers are
 * children of the request and go with it.
 */
#include "App/PortalFolderRequest.h"

#include "Shared/Logging/Log.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QUrl>
#include <QUuid>

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString fileChooserInterface = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
// The "directory" option of OpenFile exists from this version of the interface on; an older
// portal would offer files instead.
constexpr uint firstVersionWithFolders = 3;
} // namespace

void PortalFolderRequest::start(QDBusConnection bus, const QString& title, Completion completion)
{
    // Nothing owns the request: it lives until finish queues its deleteLater.
    auto* request = new PortalFolderRequest(std::move(bus), title, std::move(completion));
    request->askVersion();
}

// The token is a fresh UUID written as 32 hex digits without braces or dashes, so each request has
// its own handle_token and request path.
PortalFolderRequest::PortalFolderRequest(QDBusConnection bus, QString title, Completion completion)
    : m_bus(std::move(bus)), m_title(std::move(title)), m_completion(std::move(completion)),
      m_token(QStringLiteral("tallowmere_") + QUuid::createUuid().toString(QUuid::Id128))
{
}

QStringList PortalFolderRequest::localPaths(const QStringList& uris)
{
    QStringList paths;
    for (const QString& uri : uris) {
        // Strict parsing rejects malformed URIs. Other schemes, and file URLs without a local
        // path, are logged and left out, so a chosen answer may hold fewer paths than were picked,
        // or none.
        const QUrl url(uri, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.append(url.toLocalFile());
        else
            qCWarning(Log::app) << "The folder chooser answered with" << uri << "which is not a local folder";
    }
    return paths;
}

void PortalFolderRequest::askVersion()
{
    // Without a session bus the answer is unavailable; finish still queues it, so start returns
    // before the completion runs.
    if (!m_bus.isConnected()) {
        finish({Outcome::unavailable, {}});
        return;
    }
    auto message = QDBusMessage::createMethodCall(portalService, portalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                  QStringLiteral("Get"));
    // Properties.Get takes the interface name and the property name, and its reply wraps the value
    // in a variant.
    message << fileChooserInterface << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (reply.isError()) {
            qCInfo(Log::app) << "No desktop portal chooses folders:" << reply.error().message();
            finish({Outcome::unavailable, {}});
            return;
        }
        bool isNumber = false;
        const uint version = reply.value().variant().toUInt(&isNumber);
        // A version that does not read as a number is treated like one that is too old.
        if (!isNumber || version < firstVersionWithFolders) {
            qCInfo(Log::app) << "The desktop portal's file chooser cannot choose folders";
            finish({Outcome::unavailable, {}});
            return;
        }
        openChooser();
    });
}

void PortalFolderRequest::openChooser()
{
    // The portal names the request object after our unique name and the token; following that path
    // before the call means a quick answer cannot be missed.
    QString sender = m_bus.baseService();
    // Example: the unique name :1.42 becomes 1_42, giving the path
    // /org/freedesktop/portal/desktop/request/1_42/ followed by the token.
    sender.remove(0, sender.startsWith(u':') ? 1 : 0);
    sender.replace(u'.', u'_');
    follow(portalPath + QStringLiteral("/request/") + sender + u'/' + m_token);

    QVariantMap options{
        {QStringLiteral("handle_token"), m_token},
        {QStringLiteral("directory"), true},
        {QStringLiteral("multiple"), true},
        {QStringLiteral("modal"), true},
    };
    auto message = QDBusMessage::createMethodCall(portalService, portalPath, fileChooserInterface, QStringLiteral("OpenFile"));
    // The first argument is the parent window identifier; it is left empty, so no parent window is
    // named.
    message << QString() << m_title << options;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *call;
        if (reply.isError()) {
            qCInfo(Log::app) << "The desktop portal's file chooser did not open:" << reply.error().message();
            finish({Outcome::unavailable, {}});
            return;
        }
        // Portals older than the request-path rule answer on a path of their own choosing.
        if (const QString handle = reply.value().path(); handle != m_handle)
            follow(handle);
    });
}

void PortalFolderRequest::follow(const QString& handle)
{
    // Only one Response subscription is kept: the earlier path is dropped before the new one is
    // followed.
    if (!m_handle.isEmpty())
        m_bus.disconnect(portalService, m_handle, requestInterface, QStringLiteral("Response"), this,
                         SLOT(handleResponse(uint, QVariantMap)));
    m_handle = handle;
    m_bus.connect(portalService, m_handle, requestInterface, QStringLiteral("Response"), this,
                  SLOT(handleResponse(uint, QVariantMap)));
}

void PortalFolderRequest::handleResponse(uint response, const QVariantMap& results)
{
    if (response != 0) {
        // 1: the user cancelled; 2: the dialog ended some other way. Either way nothing was chosen.
        finish({Outcome::dismissed, {}});
        return;
    }
    const QVariant uris = results.value(QStringLiteral("uris"));
    // The uris entry may arrive as an unconverted D-Bus array or as a ready string list; both
    // become a QStringList.
    const QStringList list = uris.canConvert<QDBusArgument>() ? qdbus_cast<QStringList>(uris) : uris.toStringList();
    finish({Outcome::chosen, localPaths(list)});
}

void PortalFolderRequest::finish(const Answer& answer)
{
    // A Response arriving after an error, or a second Response, finds the request finished and
    // changes nothing.
    if (m_finished)
        return;
    m_finished = true;
    if (!m_handle.isEmpty())
        m_bus.disconnect(portalService, m_handle, requestInterface, QStringLiteral("Response"), this,
                         SLOT(handleResponse(uint, QVariantMap)));
    // Always after the current call, so a caller never sees its completion run inside `start`.
    QMetaObject::invokeMethod(this, [this, answer] {
        // answer is captured by value, so it outlives the reference passed in, and deleteLater
        // runs only after the completion has returned.
        m_completion(answer);
        deleteLater();
    }, Qt::QueuedConnection);
}
