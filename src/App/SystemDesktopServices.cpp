/*
 * Carries out the desktop actions the views request: copying text, revealing files, opening a
 * terminal in a folder, opening web addresses, showing the window and quitting. Revealing goes to
 * a file manager over D-Bus, and the revealer falls back to a folder-opening program when none
 * answers. Failures reach the views through `openFailed` as a title and a detail, either at once
 * or later from asynchronous work. The first constructor uses the session bus and xdg-open, while
 * the second takes both as arguments.
 */
#include "App/SystemDesktopServices.h"

#include "App/DesktopFolderOpener.h"
#include "App/WatchedProgram.h"
#include "Services/Notifications/FileManagerRevealer.h"
#include "Shared/Foundation/WebAddress.h"
#include "Shared/Logging/Log.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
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

// Delegates to the full constructor with the session bus and xdg-open as the folder opener.
SystemDesktopServices::SystemDesktopServices(std::function<void()> showMainWindow, std::function<void()> quit,
                                             QObject* parent)
    : SystemDesktopServices(QDBusConnection::sessionBus(), QStringLiteral("xdg-open"), std::move(showMainWindow), std::move(quit), parent)
{
}

SystemDesktopServices::SystemDesktopServices(QDBusConnection bus, const QString& folderOpener,
                                             std::function<void()> showMainWindow, std::function<void()> quit, QObject* parent)
    : DesktopServices(parent), m_showMainWindow(std::move(showMainWindow)), m_quit(std::move(quit)),
      m_revealer(std::make_unique<FileManagerRevealer>(std::move(bus), std::make_shared<DesktopFolderOpener>(folderOpener)))
{
    // When neither the file manager nor the opener could show an item, that becomes one
    // `openFailed` carrying the service name, folder and problem.
    connect(m_revealer.get(), &FileManagerRevealer::nothingShown, this,
            [this](const QString& item, const QString& folder, const QString& problem) {
                // Only the file name goes in the title, so "/home/u/notes.txt" gives "Could not
                // show “notes.txt”".
                emit openFailed(QStringLiteral("Could not show \u201c%1\u201d").arg(QFileInfo(item).fileName()),
                                QStringLiteral("No file manager answered (%1), and the folder \u201c%2\u201d did not open: %3")
                                    .arg(FileManagerRevealer::serviceName, folder, problem));
            });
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
    // An empty list never reaches the revealer.
    if (!paths.isEmpty())
        m_revealer->revealAll(paths);
}

std::optional<QString> SystemDesktopServices::terminalProgram(const QString& terminalVariable,
                                                              const std::function<QString(const QString&)>& find)
{
    // A blank or space-only $TERMINAL counts as unset; otherwise the trimmed value is looked up,
    // so "  kitty " searches for "kitty". When it names nothing that can be found, the common list
    // is still tried.
    if (!terminalVariable.trimmed().isEmpty()) {
        if (const QString path = find(terminalVariable.trimmed()); !path.isEmpty())
            return path;
    }
    // The first candidate found wins, in list order, even when a later one is also installed.
    for (const QString& candidate : commonTerminals) {
        if (const QString path = find(candidate); !path.isEmpty())
            return path;
    }
    return std::nullopt;
}

bool SystemDesktopServices::openTerminal(const QString& folder)
{
    const QString title = QStringLiteral("Could not open a terminal");
    // A path that is missing or not a folder fails before any program is looked up.
    if (!QFileInfo(folder).isDir()) {
        qCWarning(Log::app) << "Not opening a terminal in" << folder << "as it is not a folder";
        emit openFailed(title, QStringLiteral("\u201c%1\u201d is not a folder.").arg(folder));
        return false;
    }
    const QString terminalVariable = qEnvironmentVariable("TERMINAL");
    const auto program = terminalProgram(terminalVariable, [](const QString& name) {
        return QStandardPaths::findExecutable(name);
    });
    if (!program) {
        // The detail lists everything tried, for example "$TERMINAL (kitty), x-terminal-emulator,
        // gnome-terminal, …", with the $TERMINAL part only when it was set.
        QStringList tried;
        if (!terminalVariable.trimmed().isEmpty())
            tried.append(QStringLiteral("$TERMINAL (%1)").arg(terminalVariable.trimmed()));
        tried.append(commonTerminals);
        const QString triedText = tried.join(QStringLiteral(", "));
        qCWarning(Log::app).noquote() << QStringLiteral("No terminal program found; tried %1").arg(triedText);
        emit openFailed(title, QStringLiteral("No terminal program was found. Tried %1.").arg(triedText));
        return false;
    }
    // The folder is the working folder, never part of a command line. A terminal that cannot open
    // a window ends at once, with an error status: that is said too.
    WatchedProgram::start(*program, {}, folder, this, [this, title](const std::optional<QString>& failure) {
        // An empty failure means the start succeeded; only failures surface, after `openTerminal`
        // has already returned true.
        if (!failure)
            return;
        qCWarning(Log::app).noquote() << QStringLiteral("The terminal failed: %1").arg(*failure);
        emit openFailed(title, *failure);
    });
    return true;
}

bool SystemDesktopServices::openUrl(const QString& url)
{
    // A refused address is only logged and returns false; unlike the terminal path it emits no
    // `openFailed`.
    if (!isWebAddress(url)) {
        qCWarning(Log::app) << "Refused to open" << url << "as it is not a web address";
        return false;
    }
    // Strict parsing rejects a malformed address instead of repairing it, and the result is
    // whatever the platform's opener reports.
    return QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));
}

void SystemDesktopServices::showMainWindow()
{
    // Without a callback, showing the window does nothing.
    if (m_showMainWindow)
        m_showMainWindow();
}

void SystemDesktopServices::quit()
{
    // A given callback replaces the default quit entirely.
    if (m_quit) {
        m_quit();
        return;
    }
    QCoreApplication::quit();
}
