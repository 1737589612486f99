#pragma once

#include <QObject>

#include <functional>

class QWindow;

// What closing the main window does. With a tray icon to come back through, the window only
// hides and the program goes on. Without one there would be nothing left to reach the program by,
// so closing asks it to quit instead: the window stays open until the program ends (a running
// cleanup finishes first, and the window says so meanwhile). The tray is followed as it comes and
// goes; when it goes while the window is closed, the window comes back.
class MainWindowClosing final : public QObject {
    Q_OBJECT

public:
    MainWindowClosing(QWindow& window, std::function<void()> quit, QObject* parent = nullptr);

    bool hasTray() const { return m_hasTray; }
    void setHasTray(bool hasTray);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWindow& m_window;
    std::function<void()> m_quit;
    bool m_hasTray = false;
};
