#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// A small web forge on 127.0.0.1 for tests over real git: it serves the bare repositories of one
// folder over git's smart HTTP through git's own `git-http-backend`, as a self-hosted server does.
// It can take its time before it answers a command's first request, ask for a sign-in (HTTP Basic,
// a 401 until the right one comes) for pushes only or for everything, answer a push's data as a
// proxy in front of it may (a status of its own, or no answer at all), and records every request.
// Plain http: curl's sign-in, time limits and error texts are those of https.
//
// Requests are served one at a time on a thread of the server's own, each connection closed after
// its answer. A wait in progress ends when the server is destroyed.
class GitHttpServer {
public:
    enum class SignIn {
        // Anyone may read and push.
        never,
        // Reading needs none, pushing does: a public project.
        forPushes,
        // Every request: a private project.
        always,
    };

    struct Request {
        QString method;
        // "git-upload-pack" (fetching, listing) or "git-receive-pack" (pushing).
        QString service;
        // It carried a sign-in, the accepted one or another.
        bool offeredSignIn = false;
        bool signedIn = false;
        int status = 0;
    };

    // `root`: the folder whose bare repositories are served, each at "/<its folder name>".
    explicit GitHttpServer(QString root);
    ~GitHttpServer();
    GitHttpServer(const GitHttpServer&) = delete;
    GitHttpServer& operator=(const GitHttpServer&) = delete;

    // The address of the repository `name` ("remote.git").
    QString url(const QString& name) const;
    quint16 port() const { return m_port; }

    // The first request of every git command (the listing of the refs) is answered only after
    // `delay`: a busy server, or with a long delay one that never answers.
    void delayRefListings(std::chrono::milliseconds delay);
    // Which requests must carry a sign-in, and the one that is accepted.
    void requireSignIn(SignIn when, const QString& user = QStringLiteral("me"),
                       const QString& password = QStringLiteral("right"));

    // The data of every push (git-receive-pack's POST, which git sends once the pre-push hook let the
    // push go) is read, then answered with `status` ("413 Content Too Large") and `body` instead of
    // by git's backend, as a proxy answers a request it will not pass on.
    void answerPushDataWith(const QByteArray& status, const QByteArray& body);
    // The data of every push is read, then the connection closed with no answer, as by a proxy or a
    // server that went away mid-push.
    void dropPushData();

    QList<Request> requests() const;

private:
    void serve();
    void answer(int client);

    QString m_root;
    QString m_backend;
    int m_socket = -1;
    quint16 m_port = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::chrono::milliseconds m_refListingDelay{0};
    SignIn m_signIn = SignIn::never;
    QByteArray m_credentials;
    // How a push's data is answered in the backend's stead; an empty status: not at all.
    struct PushDataAnswer {
        QByteArray status;
        QByteArray body;
    };
    std::optional<PushDataAnswer> m_pushDataAnswer;
    QList<Request> m_requests;
    std::thread m_thread;
};
