#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class AppModel;
class QQmlEngine;
class QQuickWindow;
class QSystemTrayIcon;

// The storage status in the desktop's tray: an icon that follows the storage level, a tool tip
// that reads the free space and level, and a click that opens the panel next to it. Nothing is
// shown while the desktop has no tray; the program then works from its window alone, and the icon
// appears if a tray turns up later.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    TrayIcon(AppModel& model, QQmlEngine& engine, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Shows the icon when a tray is there, else waits for one; false without a tray now.
    bool show();
    bool isShown() const;
    const QSystemTrayIcon& icon() const { return *m_icon; }
    // The panel window, made on first use; null when it cannot be made.
    QQuickWindow* panel();
    // Opens the panel, or closes it when open.
    void togglePanel();

private:
    void updateIcon();
    void placePanel(QQuickWindow& window) const;

    AppModel& m_model;
    QQmlEngine& m_engine;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    QPointer<QQuickWindow> m_panel;
    QTimer m_trayPoll;
    // Since the panel last closed: a click on the icon closes an open panel by taking the focus
    // from it, and must not open it again at once.
    QElapsedTimer m_sincePanelClosed;
};
