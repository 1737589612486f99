/*
 * Serves git's smart HTTP on a loopback port by handing each request to git-http-backend as a CGI
 * program. The constructor binds a free port and starts a thread running serve, which accepts one
 * connection at a time and passes it to answer. answer parses the request, copies the settings
 * under the mutex, then applies the delay, the sign-in check or the push-data answer, or runs the
 * backend and turns its CGI output into an HTTP answer. A setting changed mid-test takes effect
 * from the next request. The destructor sets m_stopping, wakes any delay and shuts the socket so
 * the thread ends.
 */
#include "Support/GitHttpServer.h"

#include "Support/GitSandbox.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

namespace {

// One HTTP request as curl sends it for git.
struct HttpRequest {
    QByteArray method;
    QByteArray path;
    QByteArray query;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first header of that name wins; an absent one yields an empty array, which then matches
    // no expected value in the comparisons below.
    QByteArray header(const QByteArray& name) const
    {
        for (const auto& [key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};

void sendAll(int client, const QByteArray& data)
{
    qsizetype sent = 0;
    while (sent < data.size()) {
        // A git that was ended meanwhile has closed its end: no SIGPIPE for the test program.
        const ssize_t written = ::send(client, data.constData() + sent, static_cast<size_t>(data.size() - sent), MSG_NOSIGNAL);
        // On an error or a closed peer the rest is dropped, and the caller closes the connection
        // anyway.
        if (written <= 0)
            return;
        sent += written;
    }
}

// Reads from `client` until `buffer` holds `wanted` bytes; false when the client went away.
bool readUntilSize(int client, QByteArray& buffer, qsizetype wanted)
{
    char chunk[16384];
    while (buffer.size() < wanted) {
        const ssize_t read = ::recv(client, chunk, sizeof chunk, 0);
        if (read <= 0)
            return false;
        buffer.append(chunk, read);
    }
    return true;
}

// Searching from `from` keeps a marker already passed, such as an earlier chunk's CRLF, from being
// found again.
bool readUntil(int client, QByteArray& buffer, const QByteArray& marker, qsizetype from = 0)
{
    char chunk[16384];
    while (buffer.indexOf(marker, from) < 0) {
        const ssize_t read = ::recv(client, chunk, sizeof chunk, 0);
        if (read <= 0)
            return false;
        buffer.append(chunk, read);
    }
    return true;
}

std::optional<HttpRequest> readRequest(int client)
{
    QByteArray buffer;
    if (!readUntil(client, buffer, "\r\n\r\n"))
        return std::nullopt;
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    // Splitting on '\n' leaves a '\r' on each line, which the trims below remove.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    HttpRequest request;
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    const QByteArray target = start.value(1);
    const qsizetype question = target.indexOf('?');
    request.path = question < 0 ? target : target.left(question);
    request.query = question < 0 ? QByteArray() : target.mid(question + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    // Bytes read past the blank line already belong to the body.
    QByteArray rest = buffer.mid(headEnd + 4);
    // Curl holds back the body until this interim answer comes, so it must be sent before the body
    // is read.
    if (request.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0)
        sendAll(client, "HTTP/1.1 100 Continue\r\n\r\n");
    if (request.header("Transfer-Encoding").compare("chunked", Qt::CaseInsensitive) == 0) {
        // "<size in hex>\r\n<data>\r\n" ... "0\r\n\r\n"
        qsizetype at = 0;
        for (;;) {
            if (!readUntil(client, rest, "\r\n", at))
                return std::nullopt;
            const qsizetype lineEnd = rest.indexOf("\r\n", at);
            bool isNumber = false;
            const qsizetype size = rest.mid(at, lineEnd - at).split(';').value(0).trimmed().toLongLong(&isNumber, 16);
            if (!isNumber)
                return std::nullopt;
            // Waits for the size line, the data and its closing CRLF: "1a\r\n" at 0 gives lineEnd
            // 2 and size 26, so 2 + 2 + 26 + 2 = 32 bytes.
            if (!readUntilSize(client, rest, lineEnd + 2 + size + 2))
                return std::nullopt;
            request.body.append(rest.mid(lineEnd + 2, size));
            at = lineEnd + 2 + size + 2;
            if (size == 0)
                break;
        }
    } else {
        // A missing or malformed Content-Length gives 0, so such a request has an empty body.
        const qsizetype length = request.header("Content-Length").toLongLong();
        if (!readUntilSize(client, rest, length))
            return std::nullopt;
        request.body = rest.left(length);
    }
    return request;
}

QString backendPath()
{
    QProcess git;
    git.start(GitSandbox::gitPath(), {QStringLiteral("--exec-path")});
    git.waitForFinished(20'000);
    // --exec-path names the folder of git's helper programs, the backend among them.
    return QString::fromUtf8(git.readAllStandardOutput()).trimmed() + QStringLiteral("/git-http-backend");
}

} // namespace

GitHttpServer::GitHttpServer(QString root) : m_root(std::move(root)), m_backend(backendPath())
{
    // sin_port stays 0, so the system picks a free port, which getsockname then reads back.
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_socket, 16) != 0
        || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        ADD_FAILURE() << "no loopback socket for the git web server";
    m_port = ntohs(address.sin_port);
    // The thread starts last, once m_socket and m_port are set.
    m_thread = std::thread([this] { serve(); });
}

GitHttpServer::~GitHttpServer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // Wakes a request waiting out a delay; the shutdown then makes a blocked accept4 fail, so
    // serve sees m_stopping and returns.
    m_wake.notify_all();
    ::shutdown(m_socket, SHUT_RDWR);
    ::close(m_socket);
    m_thread.join();
}

QString GitHttpServer::url(const QString& name) const
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(name);
}

void GitHttpServer::delayRefListings(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_refListingDelay = delay;
}

void GitHttpServer::requireSignIn(SignIn when, const QString& user, const QString& password)
{
    std::lock_guard lock(m_mutex);
    m_signIn = when;
    m_credentials = (user + QLatin1Char(':') + password).toUtf8();
}

void GitHttpServer::answerPushDataWith(const QByteArray& status, const QByteArray& body)
{
    std::lock_guard lock(m_mutex);
    m_pushDataAnswer = PushDataAnswer{status, body};
}

void GitHttpServer::dropPushData()
{
    std::lock_guard lock(m_mutex);
    m_pushDataAnswer = PushDataAnswer{};
}

QList<GitHttpServer::Request> GitHttpServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void GitHttpServer::serve()
{
    for (;;) {
        const int client = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            continue;
        }
        answer(client);
        ::close(client);
    }
}

void GitHttpServer::answer(int client)
{
    const std::optional<HttpRequest> request = readRequest(client);
    if (!request)
        return;
    const bool listsRefs = request->path.endsWith("/info/refs");
    // For a POST the service is the last path segment ("/remote.git/git-receive-pack"); for a ref
    // listing it comes from the query ("service=git-receive-pack").
    QByteArray service = request->path.mid(request->path.lastIndexOf('/') + 1);
    if (listsRefs)
        service = QUrlQuery(QString::fromUtf8(request->query)).queryItemValue(QStringLiteral("service")).toUtf8();

    Request record{QString::fromUtf8(request->method), QString::fromUtf8(service), false, 0};
    SignIn signIn;
    QByteArray credentials;
    std::optional<PushDataAnswer> pushDataAnswer;
    {
        std::unique_lock lock(m_mutex);
        if (listsRefs && m_refListingDelay.count() > 0) {
            // The wait ends early only when stopping, and then the client is dropped unanswered.
            m_wake.wait_for(lock, m_refListingDelay, [this] { return m_stopping; });
            if (m_stopping)
                return;
        }
        signIn = m_signIn;
        credentials = m_credentials;
        pushDataAnswer = m_pushDataAnswer;
    }
    const QByteArray authorization = request->header("Authorization");
    record.offeredSignIn = !authorization.isEmpty();
    record.signedIn = authorization.startsWith("Basic ") && QByteArray::fromBase64(authorization.mid(6)) == credentials;
    // Under forPushes both a push's ref listing and its POST carry the service git-receive-pack,
    // so both need a sign-in.
    const bool needsSignIn = signIn == SignIn::always || (signIn == SignIn::forPushes && service == "git-receive-pack");
    const auto recorded = [&](int status) {
        record.status = status;
        std::lock_guard lock(m_mutex);
        m_requests.append(record);
    };
    if (needsSignIn && !record.signedIn) {
        recorded(401);
        sendAll(client, "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"forge\"\r\n"
                        "Content-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    // Only a push's POST is taken over; its ref listing still reaches the backend, so git gets as
    // far as sending the data, which readRequest has already read in full.
    if (pushDataAnswer && !listsRefs && service == "git-receive-pack") {
        // With dropPushData the empty status records 0 and nothing is sent, so the connection
        // closes with no answer.
        recorded(pushDataAnswer->status.left(3).toInt());
        if (!pushDataAnswer->status.isEmpty())
            sendAll(client, "HTTP/1.1 " + pushDataAnswer->status + "\r\nContent-Type: text/html\r\nContent-Length: "
                                + QByteArray::number(pushDataAnswer->body.size()) + "\r\nConnection: close\r\n\r\n"
                                + pushDataAnswer->body);
        return;
    }

    QProcessEnvironment environment;
    // The environment starts empty, so only these three of the test's own variables reach the
    // backend.
    for (const char* inherited : {"PATH", "HOME", "TMPDIR"}) {
        if (qEnvironmentVariableIsSet(inherited))
            environment.insert(QString::fromLatin1(inherited), qEnvironmentVariable(inherited));
    }
    environment.insert(QStringLiteral("GIT_PROJECT_ROOT"), m_root);
    environment.insert(QStringLiteral("GIT_HTTP_EXPORT_ALL"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    // A push needs a user the server knows of, or the repository's leave: here, the server's word.
    environment.insert(QStringLiteral("GIT_CONFIG_COUNT"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GIT_CONFIG_KEY_0"), QStringLiteral("http.receivepack"));
    environment.insert(QStringLiteral("GIT_CONFIG_VALUE_0"), QStringLiteral("true"));
    environment.insert(QStringLiteral("REQUEST_METHOD"), QString::fromUtf8(request->method));
    environment.insert(QStringLiteral("PATH_INFO"), QUrl::fromPercentEncoding(request->path));
    environment.insert(QStringLiteral("QUERY_STRING"), QString::fromUtf8(request->query));
    environment.insert(QStringLiteral("REMOTE_ADDR"), QStringLiteral("127.0.0.1"));
    environment.insert(QStringLiteral("CONTENT_TYPE"), QString::fromUtf8(request->header("Content-Type")));
    // The length is that of the body as reassembled here, chunked on the wire or not.
    environment.insert(QStringLiteral("CONTENT_LENGTH"), QString::number(request->body.size()));
    if (const QByteArray encoding = request->header("Content-Encoding"); !encoding.isEmpty())
        environment.insert(QStringLiteral("HTTP_CONTENT_ENCODING"), QString::fromUtf8(encoding));
    if (const QByteArray protocol = request->header("Git-Protocol"); !protocol.isEmpty())
        environment.insert(QStringLiteral("GIT_PROTOCOL"), QString::fromUtf8(protocol));
    if (record.signedIn)
        environment.insert(QStringLiteral("REMOTE_USER"), QString::fromUtf8(credentials.left(credentials.indexOf(':'))));

    QProcess backend;
    backend.setProcessEnvironment(environment);
    backend.start(m_backend, {});
    backend.write(request->body);
    backend.closeWriteChannel();
    backend.waitForFinished(60'000);
    const QByteArray output = backend.readAllStandardOutput();

    // A CGI answer: its headers (a "Status" among them), an empty line, the body.
    qsizetype headEnd = output.indexOf("\r\n\r\n");
    // The headers may end in CRLFs or bare LFs, so the body starts 4 or 2 bytes after the match.
    qsizetype bodyStart = headEnd + 4;
    if (headEnd < 0) {
        headEnd = output.indexOf("\n\n");
        bodyStart = headEnd + 2;
    }
    QByteArray status = "200 OK";
    QByteArray headers;
    if (headEnd >= 0) {
        for (const QByteArray& line : output.left(headEnd).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.startsWith("Status:"))
                status = trimmed.mid(7).trimmed();
            else if (!trimmed.isEmpty())
                headers += trimmed + "\r\n";
        }
    } else {
        // Output with no end of headers, as from a backend that did not start, is answered 500
        // with an empty body.
        status = "500 Internal Server Error";
        bodyStart = output.size();
    }
    const QByteArray body = output.mid(bodyStart);
    recorded(status.left(3).toInt());
    // The backend's headers pass on, Status aside, with a Content-Length added since the
    // connection closes after this one answer.
    sendAll(client, "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + QByteArray::number(body.size())
                        + "\r\nConnection: close\r\n\r\n" + body);
}
