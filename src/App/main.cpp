/*
 * Runs the application with the build's version. When StartupReport asks for a worktree count, it
 * turns off window-state keeping and attaches a StartupReport to the main window once the parts
 * exist.
 */
#include "App/ApplicationRun.h"
#include "App/StartupReport.h"

#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <optional>

Q_IMPORT_QML_PLUGIN(TallowmerePlugin)

int main(int argc, char* argv[])
{
    const std::optional<int> reportedWorktrees = StartupReport::requestedWorktrees();
    ApplicationRunHooks hooks;
    hooks.keepsWindowState = !reportedWorktrees;
    hooks.started = [&reportedWorktrees](const ApplicationParts& parts) {
        if (reportedWorktrees)
            new StartupReport(parts.mainWindow, parts.model, *reportedWorktrees, &parts.mainWindow);
        return true;
    };
    return runApplication(argc, argv, QStringLiteral(TALLOWMERE_VERSION), hooks);
}
