/*
 * Holds the running instance's local-socket server and the client call of a second start. listen
 * replaces a stale socket. For each connection it then gathers at most the limit's worth of bytes,
 * and when the peer disconnects it calls the show callback if those bytes equal the request
 * exactly. requestShow connects, writes the request and disconnects, with each step bounded by the
 * timeout.
 */
#include "App/InstanceActivation.h"

#include "Shared/Logging/Log.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <memory>

namespace {
// More than the request: anything longer is not the request.
constexpr qint64 maximumRequestBytes = 16;
} // namespace

InstanceActivation::InstanceActivation(QString socketPath, QObject* parent)
    : QObject(parent), m_socketPath(std::move(socketPath))
{
}

InstanceActivation::~InstanceActivation()
{
    if (m_server)
        m_server->close();
}

QString InstanceActivation::defaultSocketPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QStringLiteral("tallowmere.socket"));
}

bool InstanceActivation::listen(std::function<void()> show)
{
    m_show = std::move(show);
    m_server = new QLocalServer(this);
    // User access limits the socket to the user who runs the program.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the lock holder gets here, so a socket already there is one a dead instance left.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server->listen(m_socketPath)) {
        qCWarning(Log::app).noquote() << QStringLiteral("Could not listen on %1: %2").arg(m_socketPath, m_server->errorString());
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            // The request is the whole of what a connection sends before it closes.
            auto received = std::make_shared<QByteArray>();
            connect(socket, &QLocalSocket::readyRead, socket, [socket, received] {
                // Reads only what fits under the limit; once 16 bytes are held they can never
                // equal the five-byte request, so the connection is cut.
                received->append(socket->read(maximumRequestBytes - received->size()));
                if (received->size() >= maximumRequestBytes)
                    socket->abort();
            });
            connect(socket, &QLocalSocket::disconnected, this, [this, socket, received] {
                // Bytes still buffered when the peer closes are taken here, so a request that is
                // sent and closed at once is still seen.
                received->append(socket->read(maximumRequestBytes - received->size()));
                socket->deleteLater();
                if (*received == request && m_show) {
                    qCInfo(Log::app) << "A second start asked for the window";
                    m_show();
                }
            });
        }
    });
    return true;
}

bool InstanceActivation::requestShow(const QString& socketPath, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(request);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    // A disconnect can finish at once, so only one still pending is waited for; its timeout does
    // not change the result.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}
