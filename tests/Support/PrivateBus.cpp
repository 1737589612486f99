/*
 * Starts a dbus-daemon from a configuration written into a temporary folder, reads the address the
 * daemon prints, and hands out named connections to it. If any startup step fails, the address
 * stays empty and isRunning() is false. The destructor closes every connection it handed out
 * before it stops the daemon.
 */
#include "Support/PrivateBus.h"

#include <QFile>

#include <atomic>

namespace {
// Shared by every bus in the process, so connection names never repeat; Qt keeps connections by
// name.
std::atomic<int> connectionCounter{0};
}

PrivateBus::PrivateBus() : m_folder(QStringLiteral("/tmp/tallowmere-bus-XXXXXX"))
{
    if (!m_folder.isValid())
        return;
    const QString configPath = m_folder.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly))
        return;
    // %1 is the temporary folder, so the socket lies inside it and goes away with it. The policy
    // lets any client own any name.
    config.write(QStringLiteral(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>session</type>\n"
        "  <listen>unix:dir=%1</listen>\n"
        "  <auth>EXTERNAL</auth>\n"
        "  <policy context=\"default\">\n"
        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n"
        "    <allow own=\"*\"/>\n"
        "  </policy>\n"
        "</busconfig>\n").arg(m_folder.path()).toUtf8());
    config.close();

    // "--print-address=1" writes the address to standard output, and "--nofork" keeps the daemon a
    // direct child that terminate() reaches.
    m_daemon.start(QStringLiteral("/usr/bin/dbus-daemon"),
        {QStringLiteral("--config-file=") + configPath, QStringLiteral("--print-address=1"), QStringLiteral("--nofork")});
    if (!m_daemon.waitForStarted(5000))
        return;
    // Waits until a whole line, the address, has arrived, or until a wait times out.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) {
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    // Connections are closed first, while the daemon still runs.
    for (const auto& name : m_connectionNames)
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(1000);
    }
}

QDBusConnection PrivateBus::connect()
{
    const QString name = QStringLiteral("tallowmere-test-%1").arg(connectionCounter.fetch_add(1));
    m_connectionNames.append(name);
    return QDBusConnection::connectToBus(m_address, name);
}
