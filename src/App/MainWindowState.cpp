/*
 * Saves and restores the main window's section, frame and maximized flag through a
 * WindowStateStore. The constructor wires save to the window hiding, to the application quitting,
 * to the section property's notify signal and to a single-shot timer that every move, resize or
 * window-state change restarts. restore reads the store and sets the section only when it names a
 * known SidebarSection. It applies the frame only when placement finds enough of its top edge on
 * one available screen. save writes nothing when the state equals what is stored.
 */
#include "App/MainWindowState.h"

#include "Features/Root/SidebarSection.h"
#include "Shared/Logging/Log.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {
// Of the window's top edge, this much must be on one screen for the user to move it.
constexpr int titleBarHeight = 30;
// Together with titleBarHeight this gives the strip that must lie on a single screen: 100 pixels
// wide, or the whole width of a narrower window.
constexpr int graspableWidth = 100;
// Quiet time after the last move, resize or state change before the frame is written.
constexpr int frameSettleMilliseconds = 1000;

QList<QRect> availableScreens()
{
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    return screens;
}
} // namespace

MainWindowState::MainWindowState(QWindow& window, WindowStateStore& store, QObject* parent)
    : QObject(parent), m_window(window), m_store(store)
{
    connect(&m_window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            save();
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindowState::save);
    m_frameSettled.setSingleShot(true);
    m_frameSettled.setInterval(frameSettleMilliseconds);
    connect(&m_frameSettled, &QTimer::timeout, this, &MainWindowState::save);
    // Each change restarts the timer, so a drag lasting three seconds writes once, a second after
    // it stops.
    for (const auto changed : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
        connect(&m_window, changed, &m_frameSettled, qOverload<>(&QTimer::start));
    connect(&m_window, &QWindow::windowStateChanged, &m_frameSettled, qOverload<>(&QTimer::start));
    // QML gives the property a change signal of its own: followed by name.
    const int sectionProperty = m_window.metaObject()->indexOfProperty("section");
    // The index is -1 when the window declares no such property; section changes are then only
    // written along with the frame or on hiding and quitting.
    if (sectionProperty >= 0) {
        const QMetaProperty property = m_window.metaObject()->property(sectionProperty);
        // Connecting a QMetaMethod signal needs the receiver as a QMetaMethod too, so save is
        // looked up by its slot signature.
        if (property.hasNotifySignal())
            connect(&m_window, property.notifySignal(), this, metaObject()->method(metaObject()->indexOfSlot("save()")));
    }
}

// Example: a saved 800x600 frame at (-750, 10) on a screen at (0, 0, 1920, 1080) gives a title
// strip of 800x30 whose overlap is 50x30, under the 100 needed, so nullopt; at (-650, 10) the
// overlap is 150 wide and the frame is kept.
std::optional<QRect> MainWindowState::placement(const QRect& saved, const QList<QRect>& screens)
{
    // A frame with zero or negative size is never placed.
    if (!saved.isValid())
        return std::nullopt;
    const QRect titleBar(saved.topLeft(), QSize(saved.width(), std::min(saved.height(), titleBarHeight)));
    const int needed = std::min(graspableWidth, saved.width());
    for (const QRect& screen : screens) {
        const QRect overlap = titleBar & screen;
        if (overlap.width() >= needed && overlap.height() >= titleBar.height())
            return saved;
    }
    return std::nullopt;
}

void MainWindowState::restore()
{
    const WindowState state = m_store.load();
    // A stored name that no longer converts to a SidebarSection is skipped, leaving the window's
    // own default section.
    if (!state.section.isEmpty() && fromRaw<SidebarSection>(state.section))
        m_window.setProperty("section", state.section);
    if (!state.geometry)
        return;
    // Screens are compared by their available geometry, the area left free by the desktop's
    // panels.
    if (const auto placed = placement(*state.geometry, availableScreens())) {
        m_window.setGeometry(*placed);
    } else {
        qCInfo(Log::app) << "The main window's last frame" << *state.geometry << "is off every screen; using the default";
    }
    // Maximizing comes after the frame is set, so the restored frame is the one the maximized
    // window keeps underneath.
    if (state.maximized)
        m_window.setWindowStates(Qt::WindowMaximized);
}

void MainWindowState::save()
{
    WindowState state;
    state.section = m_window.property("section").toString();
    state.maximized = m_window.windowStates() & Qt::WindowMaximized;
    // A maximized window keeps the frame it had before, which is the one to come back to.
    if (!state.maximized || !m_store.load().geometry)
        state.geometry = m_window.geometry();
    else
        state.geometry = m_store.load().geometry;
    // A timer save and a hide save after the same change find the second state equal to the stored
    // one and write once.
    if (state == m_store.load())
        return;
    // The store's failure is only logged; the window goes on with nothing written.
    if (const auto saved = m_store.save(state); !saved)
        qCWarning(Log::app).noquote() << QStringLiteral("Could not keep the window's state: %1").arg(saved.error().description());
}
