#include "App/ApplicationRun.h"
#include "App/TrayIcon.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/Areas/DeveloperFilesModel.h"
#include "QmlWarningMonitor.h"
#include "ShellRun.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TallowmerePlugin)

// The program as it is, driven by ShellRun for the smoke test and scripts/screenshots.
int main(int argc, char* argv[])
{
    QmlWarningMonitor* monitor = nullptr;
    ApplicationRunHooks hooks;
    hooks.keepsWindowState = !ShellRun::isRequested();
    hooks.engineCreated = [&monitor](QQmlEngine& engine) { monitor = new QmlWarningMonitor(engine, &engine); };
    hooks.started = [&monitor](const ApplicationParts& parts) {
        auto* run = new ShellRun(parts.mainWindow, *monitor, parts.model, &parts.mainWindow);
        const AppModel& model = parts.model;
        run->setBusyCheck([&model] {
            return model.isRefreshingWorktrees() || model.isCheckingPullRequests() || model.sizingProgress().has_value()
                || !model.scanningFolderIDs().isEmpty()
                || model.isScanningDeveloperFiles() || model.developerFilesArea().isRemovingCandidates();
        });
        TrayIcon& tray = parts.tray;
        run->setPanelOpener([&tray] {
            tray.togglePanel();
            return tray.panel();
        });
        return run->startFromEnvironment();
    };
    return runApplication(argc, argv, QStringLiteral(TALLOWMERE_VERSION), hooks);
}
