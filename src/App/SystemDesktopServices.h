#pragma once

#include "App/DesktopServices.h"

#include <functional>
#include <memory>
#include <optional>

class FileManagerRevealer;

// The desktop services of the running program.
class SystemDesktopServices final : public DesktopServices {
    Q_OBJECT

public:
    // `showMainWindow` shows and raises the main window (main knows which one that is).
    explicit SystemDesktopServices(std::function<void()> showMainWindow, QObject* parent = nullptr);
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
    std::unique_ptr<FileManagerRevealer> m_revealer;
};
