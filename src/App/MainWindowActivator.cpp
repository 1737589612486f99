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
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!canBecomeMain(*window))
            continue;
        bringForward(*window);
        return;
    }
}

void MainWindowActivator::bringForward(QWindow& window)
{
    if (window.windowStates() & Qt::WindowMinimized)
        window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    window.raise();
    window.requestActivate();
}
