#pragma once

#include "App/DesktopServices.h"

#include <QDBusConnection>

#include <functional>
#include <memory>
#include <optional>

class FileManagerRevealer;

// The desktop services of the running program.
class SystemDesktopServices final : public DesktopServices {
    Q_OBJECT

public:
    // `showMainWindow` shows and raises the main window (main knows which one that is); `quit`
    // ends the program (main decides how; without it the event loop ends at once).
    explicit SystemDesktopServices(std::function<void()> showMainWindow, std::function<void()> quit = {},
                                   QObject* parent = nullptr);
    // The file manager is asked over `bus`; without one, `folderOpener` (a program given the
    // folder's URL) opens the folder.
    SystemDesktopServices(QDBusConnection bus, const QString& folderOpener, std::function<void()> showMainWindow,
                          std::function<void()> quit = {}, QObject* parent = nullptr);
    ~SystemDesktopServices() override;

    void copyText(const QString& text) override;
    void reveal(const QStringList& paths) override;
    bool openTerminal(const QString& folder) override;
    bool openUrl(const QString& url) override;
    void showMainWindow() override;
    void quit() override;

    // The terminal program to start: `$TERMINAL` when it names a program that can be found, else
    // the first of the common terminals that can. `find` turns a program name into its path
    // (empty when not found).
    static std::optional<QString> terminalProgram(const QString& terminalVariable,
                                                  const std::function<QString(const QString&)>& find);

private:
    std::function<void()> m_showMainWindow;
    std::function<void()> m_quit;
    std::unique_ptr<FileManagerRevealer> m_revealer;
};
