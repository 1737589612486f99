/*
 * Keeps a system tray icon in step with the model's storage symbol and tool tip, follows the
 * desktop tray's coming and going by polling, and opens a QML panel window beside the icon on a
 * click. The constructor wires the model's change signals to updateIcon and the icon's Trigger
 * activation to togglePanel. Once show() starts the poll, followTray shows or hides the icon and
 * hides the panel when the tray goes. panel() builds the window from a QML component on first use,
 * and placePanel positions it from the icon's geometry. Each close of the panel restarts a timer,
 * and togglePanel reads it to ignore a click that would reopen the panel at once.
 */
#include "App/TrayIcon.h"

#include "App/SymbolIcons.h"
#include "ApplicationModel/AppModel.h"
#include "Shared/Logging/Log.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSystemTrayIcon>

#include <algorithm>

namespace {
// Qt announces no tray that starts after the program or stops before it, so both are polled for.
constexpr int trayPollMilliseconds = 5000;
// A click that closed the panel by taking its focus comes this soon after.
constexpr qint64 reopenGuardMilliseconds = 300;
// Loaded through the engine passed to the constructor; the root object must be a QQuickWindow, or
// panel() gives up.
const QString panelUrl = QStringLiteral("qrc:/qt/qml/Tallowmere/Features/MenuBar/MenuBarPanel.qml");
} // namespace

TrayIcon::TrayIcon(AppModel& model, QQmlEngine& engine, QObject* parent)
    : QObject(parent), m_model(model), m_engine(engine), m_icon(std::make_unique<QSystemTrayIcon>())
{
    // Both signals lead to updateIcon, which always sets the icon and the tool tip together.
    connect(&m_model, &AppModel::menuBarSymbolNameChanged, this, &TrayIcon::updateIcon);
    connect(&m_model, &AppModel::menuBarAccessibilityValueChanged, this, &TrayIcon::updateIcon);
    // Only a Trigger activation toggles the panel; every other activation reason is ignored.
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            togglePanel();
    });
    // The poll is only configured here; show() starts it.
    m_trayPoll.setInterval(trayPollMilliseconds);
    connect(&m_trayPoll, &QTimer::timeout, this, &TrayIcon::followTray);
    // Sets the icon and tool tip now, so they are ready before the icon is first shown.
    updateIcon();
}

TrayIcon::~TrayIcon()
{
    // m_panel is a QPointer, so this is null if the window is already gone, and deleting null does
    // nothing.
    delete m_panel.data();
}

bool TrayIcon::show()
{
    m_trayPoll.start();
    // The first check runs at once rather than after the first interval, so show() can report on
    // the tray as it is now.
    followTray();
    return isShown();
}

void TrayIcon::followTray()
{
    // A check set through setTrayCheck replaces the platform query.
    const bool available = m_trayCheck ? m_trayCheck() : QSystemTrayIcon::isSystemTrayAvailable();
    // Only a change is acted on, so repeated polls with the same answer neither log nor emit
    // shownChanged.
    if (available == isShown())
        return;
    if (available) {
        m_icon->show();
    } else {
        if (m_panel)
            m_panel->hide();
        m_icon->hide();
    }
    qCInfo(Log::app) << (available ? "A tray appeared; showing the icon" : "The tray went away; hiding the icon");
    emit shownChanged(available);
}

bool TrayIcon::isShown() const
{
    return m_icon->isVisible();
}

void TrayIcon::updateIcon()
{
    m_icon->setIcon(SymbolIcons::icon(m_model.menuBarSymbolName()));
    m_icon->setToolTip(m_model.menuBarAccessibilityValue());
}

QQuickWindow* TrayIcon::panel()
{
    if (m_panel)
        return m_panel;
    // Built at most once while it lives; after a failure the next call tries again.
    QQmlComponent component(&m_engine, QUrl(panelUrl));
    QObject* object = component.create();
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (!window) {
        qCWarning(Log::app).noquote() << "The tray panel could not be made:" << component.errorString();
        // Whatever the component made, even a non-window, is deleted so nothing is left over.
        delete object;
        return nullptr;
    }
    m_panel = window;
    // Every hide restarts the timer that togglePanel compares with reopenGuardMilliseconds.
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            m_sincePanelClosed.start();
    });
    return m_panel;
}

void TrayIcon::togglePanel()
{
    QQuickWindow* window = panel();
    if (!window)
        return;
    if (window->isVisible()) {
        window->hide();
        return;
    }
    // Example: if the panel hid 120 ms ago, 120 < 300 and the click is swallowed; at 400 ms it
    // opens.
    if (m_sincePanelClosed.isValid() && m_sincePanelClosed.elapsed() < reopenGuardMilliseconds)
        return;
    // Positioned before it is shown, then raised and activated so it comes to the front with
    // focus.
    placePanel(*window);
    window->show();
    window->raise();
    window->requestActivate();
}

void TrayIcon::placePanel(QQuickWindow& window) const
{
    const QRect anchor = m_icon->geometry();
    // The screen under the icon's centre, else the primary screen; with neither, the window keeps
    // its position.
    QScreen* screen = anchor.isValid() ? QGuiApplication::screenAt(anchor.center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const int gap = 4;
    // Below the icon; above it when the tray sits at the bottom; without a known icon, at the
    // top right of the screen.
    QPoint topLeft = anchor.isValid() ? QPoint(anchor.center().x() - window.width() / 2, anchor.bottom() + gap)
                                      : QPoint(available.right() - window.width() - 2 * gap, available.top() + 2 * gap);
    // Example: available bottom 1040, icon top 1050 and bottom 1070, height 400: y = 1074, and
    // 1074 + 400 > 1040, so y = 1050 − 400 − 4 = 646.
    if (topLeft.y() + window.height() > available.bottom())
        topLeft.setY((anchor.isValid() ? anchor.top() : available.bottom()) - window.height() - gap);
    // The max keeps the upper bound at or above the lower one when the window is wider than the
    // screen, as std::clamp needs. Example: left 0, right 1919, width 360, icon centre 1900: x =
    // 1720 is clamped to 1559.
    topLeft.setX(std::clamp(topLeft.x(), available.left(), std::max(available.left(), available.right() - window.width())));
    topLeft.setY(std::max(topLeft.y(), available.top()));
    window.setPosition(topLeft);
}
