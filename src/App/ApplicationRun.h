#pragma once

#include <QString>

#include <functional>

class AppModel;
class QQmlEngine;
class QQuickWindow;
class TrayIcon;

// What a run of the program is made of once its window is shown.
struct ApplicationParts {
    QQuickWindow& mainWindow;
    AppModel& model;
    TrayIcon& tray;
};

// What a caller adds to a run: `main` the start-up report of scripts/bench startup, the tests'
// driver its smoke run and screenshots.
struct ApplicationRunHooks {
    // False for runs that start from the default window and keep nothing of it (tests, the
    // screenshots, the benchmark); else the window comes back where it was left, on the section it
    // showed.
    bool keepsWindowState = true;
    // Once the QML engine exists, before the main window is loaded.
    std::function<void(QQmlEngine&)> engineCreated;
    // Once the window is shown and the tray set up, before the event loop; false ends the run
    // with 1. What it makes lives as long as the window when the window is its parent.
    std::function<bool(const ApplicationParts&)> started;
};

// The program: one instance per user (a second start shows the first one's window), the
// application model over the system's services, the main window, the tray. Returns the exit code.
int runApplication(int& argc, char* argv[], const QString& version, const ApplicationRunHooks& hooks = {});
