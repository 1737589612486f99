// A desktop notification server for scripts/screenshots: owns org.freedesktop.Notifications on the
// session bus and appends every Notify and CloseNotification it receives to <log>, one line each.
// The log file is made once the name is owned, so a script can wait for it before starting the
// program. Runs until killed.
//   tallowmere_notification_server <log>
#include "Support/FakeNotificationServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tallowmere_notification_server <log>\n");
        return 64;
    }
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty()) {
        std::fprintf(stderr, "No session bus: DBUS_SESSION_BUS_ADDRESS is not set\n");
        return 1;
    }
    FakeNotificationServer server(address);
    if (!server.isServing()) {
        std::fprintf(stderr, "Could not own org.freedesktop.Notifications on %s\n", qUtf8Printable(address));
        return 1;
    }
    QFile log(QString::fromLocal8Bit(argv[1]));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        std::fprintf(stderr, "Could not open %s\n", argv[1]);
        return 1;
    }

    // The server records calls on its own thread; they are written out as they come.
    std::size_t notified = 0;
    std::size_t closed = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const auto notifyCalls = server.notifyCalls();
        const auto closeCalls = server.closeCalls();
        for (; notified < notifyCalls.size(); ++notified) {
            const auto& call = notifyCalls[notified];
            log.write(QStringLiteral("notify id=%1 replaces=%2 app=%3 summary=%4 body=%5 actions=%6\n")
                          .arg(call.id)
                          .arg(call.replacesId)
                          .arg(call.appName, call.summary, QString(call.body).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                               call.actions.join(QLatin1Char(',')))
                          .toUtf8());
        }
        for (; closed < closeCalls.size(); ++closed)
            log.write(QStringLiteral("close id=%1\n").arg(closeCalls[closed]).toUtf8());
        log.flush();
    });
    poll.start(100);
    return QCoreApplication::exec();
}
