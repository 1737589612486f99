#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

// One question to the desktop portal's file chooser (org.freedesktop.portal.FileChooser): folders
// only, several at once. The portal shows its own dialog and answers through the Response signal
// of a request object; this object follows that request and deletes itself once it answered.
class PortalFolderRequest final : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        chosen,      // the user confirmed: `paths` holds the local folders in the portal's order
        dismissed,   // the user cancelled, or the portal's dialog failed
        unavailable, // no portal answered, or one without folder choosing: ask some other way
    };
    struct Answer {
        Outcome outcome = Outcome::unavailable;
        QStringList paths;
    };
    using Completion = std::function<void(const Answer&)>;

    // Starts the request on `bus`; `completion` runs once, on this thread, later.
    static void start(QDBusConnection bus, const QString& title, Completion completion);

    // The local paths of the file URIs the portal answered with, in order; other URIs are left out.
    static QStringList localPaths(const QStringList& uris);

private slots:
    void handleResponse(uint response, const QVariantMap& results);

private:
    PortalFolderRequest(QDBusConnection bus, QString title, Completion completion);
    void askVersion();
    void openChooser();
    void follow(const QString& handle);
    void finish(const Answer& answer);

    QDBusConnection m_bus;
    QString m_title;
    Completion m_completion;
    QString m_token;
    QString m_handle;
    bool m_finished = false;
};
