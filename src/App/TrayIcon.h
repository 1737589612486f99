#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class AppModel;
class QQmlEngine;
class QQuickWindow;
class QSystemTrayIcon;

// The storage status in the desktop's tray: an icon that follows the storage level, a tool tip
// that reads the free space and level, and a click that opens the panel next to it. Nothing is
// shown while the desktop has no tray; the program then works from its window alone. The tray is
// looked for again every few seconds: the icon appears when a tray turns up later and goes when it
// goes away (`shownChanged`).
class TrayIcon : public QObject {
    Q_OBJECT

public:
    TrayIcon(AppModel& model, QQmlEngine& engine, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Shows the icon when a tray is there, and from now on follows the tray's coming and going;
    // false without a tray now.
    bool show();
    bool isShown() const;
    // Looks for the tray once: shows the icon when one has appeared, hides it (and the panel) when
    // it has gone. The poll calls it; tests call it directly.
    void followTray();
    // How a tray is looked for; the desktop's own answer unless a test gives another.
    void setTrayCheck(std::function<bool()> check) { m_trayCheck = std::move(check); }
    const QSystemTrayIcon& icon() const { return *m_icon; }
    // The panel window, made on first use; null when it cannot be made.
    QQuickWindow* panel();
    // Opens the panel, or closes it when open.
    void togglePanel();

signals:
    void shownChanged(bool shown);

private:
    void updateIcon();
    void placePanel(QQuickWindow& window) const;

    AppModel& m_model;
    QQmlEngine& m_engine;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    QPointer<QQuickWindow> m_panel;
    QTimer m_trayPoll;
    std::function<bool()> m_trayCheck;
    // Since the panel last closed: a click on the icon closes an open panel by taking the focus
    // from it, and must not open it again at once.
    QElapsedTimer m_sincePanelClosed;
};
