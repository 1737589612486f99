/*
 * Finds the window to bring forward: first the main window by name, hidden or not, and otherwise
 * any visible plain window.
 */
#include "App/MainWindowActivator.h"

#include <QGuiApplication>
#include <QWindow>

bool MainWindowActivator::canBecomeMain(const QWindow& window)
{
    // Popups, tool windows and dialogs (the menu-bar panel among them) never become main.
    return window.isVisible() && window.type() == Qt::Window;
}

void MainWindowActivator::activateApp()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        if (window->objectName() == mainWindowName && window->type() == Qt::Window) {
            bringForward(*window);
            return;
        }
    }
    // The fallback takes only windows that are already visible, so a hidden other window is never
    // reopened.
    for (QWindow* window : windows) {
        if (!canBecomeMain(*window))
            continue;
        bringForward(*window);
        return;
    }
}

void MainWindowActivator::bringForward(QWindow& window)
{
    if (!window.isVisible())
        window.show();
    // Clears only the minimized flag and keeps others such as maximized.
    if (window.windowStates() & Qt::WindowMinimized)
        window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    window.raise();
    window.requestActivate();
}
