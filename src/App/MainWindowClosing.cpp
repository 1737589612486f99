/*
 * Watches the main window's close events. With a tray they pass through untouched; without one,
 * closing ends the program, and losing the tray while the window is hidden shows the window again.
 */
#include "App/MainWindowClosing.h"

#include "App/MainWindowActivator.h"
#include "Shared/Logging/Log.h"

#include <QCloseEvent>
#include <QWindow>

MainWindowClosing::MainWindowClosing(QWindow& window, std::function<void()> quit, QObject* parent)
    : QObject(parent), m_window(window), m_quit(std::move(quit))
{
    m_window.installEventFilter(this);
}

void MainWindowClosing::setHasTray(bool hasTray)
{
    m_hasTray = hasTray;
    if (!m_hasTray && !m_window.isVisible()) {
        qCInfo(Log::app) << "The tray went away while the main window was closed; showing the window";
        MainWindowActivator::bringForward(m_window);
    }
}

bool MainWindowClosing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_window || event->type() != QEvent::Close || m_hasTray)
        return QObject::eventFilter(watched, event);
    qCInfo(Log::app) << "The main window was closed without a tray to come back through; quitting";
    // Ignoring the close keeps the window open while quit runs, and returning true stops the event
    // here.
    event->ignore();
    if (m_quit)
        m_quit();
    return true;
}
