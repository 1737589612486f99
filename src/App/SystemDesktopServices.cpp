#include "App/SystemDesktopServices.h"

#include "App/DesktopFolderOpener.h"
#include "Services/Notifications/FileManagerRevealer.h"
#include "Shared/Logging/Log.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {
// Tried in this order when $TERMINAL names none: the desktop's configured choice first.
const QStringList commonTerminals{
    QStringLiteral("x-terminal-emulator"), QStringLiteral("gnome-terminal"), QStringLiteral("konsole"),
    QStringLiteral("xfce4-terminal"), QStringLiteral("kitty"), QStringLiteral("alacritty"),
    QStringLiteral("foot"), QStringLiteral("xterm"),
};
} // namespace

SystemDesktopServices::SystemDesktopServices(std::function<void()> showMainWindow, QObject* parent)
    : DesktopServices(parent), m_showMainWindow(std::move(showMainWindow)),
      m_revealer(std::make_unique<FileManagerRevealer>(QDBusConnection::sessionBus(), std::make_shared<DesktopFolderOpener>()))
{
}

SystemDesktopServices::~SystemDesktopServices() = default;

void SystemDesktopServices::copyText(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

void SystemDesktopServices::reveal(const QStringList& paths)
{
    if (!paths.isEmpty())
        m_revealer->revealAll(paths);
}

std::optional<QString> SystemDesktopServices::terminalProgram(const QString& terminalVariable,
                                                              const std::function<QString(const QString&)>& find)
{
    if (!terminalVariable.trimmed().isEmpty()) {
        if (const QString path = find(terminalVariable.trimmed()); !path.isEmpty())
            return path;
    }
    for (const QString& candidate : commonTerminals) {
        if (const QString path = find(candidate); !path.isEmpty())
            return path;
    }
    return std::nullopt;
}

bool SystemDesktopServices::openTerminal(const QString& folder)
{
    if (!QFileInfo(folder).isDir()) {
        qCWarning(Log::app) << "Not opening a terminal in" << folder << "as it is not a folder";
        return false;
    }
    const auto program = terminalProgram(qEnvironmentVariable("TERMINAL"), [](const QString& name) {
        return QStandardPaths::findExecutable(name);
    });
    if (!program) {
        qCWarning(Log::app) << "No terminal program found";
        return false;
    }
    // The folder is the working folder, never part of a command line.
    if (!QProcess::startDetached(*program, {}, folder)) {
        qCWarning(Log::app) << "Could not start" << *program;
        return false;
    }
    return true;
}

bool SystemDesktopServices::openUrl(const QString& url)
{
    if (!isWebAddress(url)) {
        qCWarning(Log::app) << "Refused to open" << url << "as it is not a web address";
        return false;
    }
    return QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));
}

void SystemDesktopServices::showMainWindow()
{
    if (m_showMainWindow)
        m_showMainWindow();
}

void SystemDesktopServices::quit()
{
    QCoreApplication::quit();
}
