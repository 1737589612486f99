#include "App/ApplicationRun.h"

#include "App/AccessibleButtons.h"
#include "App/AfterFirstFrame.h"
#include "App/InstanceActivation.h"
#include "App/MainWindowActivator.h"
#include "App/MainWindowClosing.h"
#include "App/MainWindowState.h"
#include "App/ReturnPressesButtons.h"
#include "App/SymbolIcons.h"
#include "App/SystemAppServices.h"
#include "App/SystemDesktopServices.h"
#include "App/SystemFolderImporter.h"
#include "App/TabFocusInView.h"
#include "App/Theme.h"
#include "App/TrayIcon.h"
#include "ApplicationModel/AppModel.h"
#include "Persistence/SettingsStore.h"
#include "Persistence/SingleInstanceGuard.h"
#include "Persistence/WindowStateStore.h"
#include "Shared/Logging/Log.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFontDatabase>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>
#include <optional>
#include <thread>

int runApplication(int& argc, char* argv[], const QString& version, const ApplicationRunHooks& hooks)
{
    QApplication application(argc, argv);
    // Reading the system's fonts (fontconfig's files) takes a while and the window's first text
    // needs them: a thread reads them meanwhile.
    std::jthread fontReading([] { (void)QFontDatabase::families(); });
    QApplication::setApplicationName(QStringLiteral("Tallowmere"));
    QApplication::setOrganizationName(QStringLiteral("Tallowmere"));
    QApplication::setApplicationVersion(version);
    QApplication::setDesktopFileName(QStringLiteral("tallowmere"));
    // The tray keeps the program running when its window is closed (MainWindowClosing decides).
    QApplication::setQuitOnLastWindowClosed(false);

    // One instance per user: a second one would overwrite the first one's files.
    SingleInstanceGuard instanceGuard;
    const auto outcome = instanceGuard.acquire();
    if (!outcome) {
        // Without a lock file the folder is not writable either, so nothing can be overwritten.
        qCWarning(Log::app).noquote() << outcome.error().description();
    } else if (*outcome == SingleInstanceGuard::Outcome::alreadyRunning) {
        // Starting the program again brings the running one's window forward, even a closed one,
        // as starting an application that runs already does; only when the running one cannot be
        // reached is there anything to say.
        if (InstanceActivation::requestShow())
            return 0;
        std::fprintf(stderr, "%s\n", qUtf8Printable(instanceGuard.alreadyRunningMessage()));
        return 3;
    }
    const bool holdsInstanceLock = outcome && *outcome == SingleInstanceGuard::Outcome::acquired;

    SymbolIcons::installIconThemes();

    Theme theme;
    Theme::setInstance(&theme);

    // Shows the main window, also after it was closed (which only hides it), and brings it forward.
    QQuickWindow* mainWindow = nullptr;
    const auto showMainWindow = [&mainWindow] {
        if (mainWindow)
            MainWindowActivator::bringForward(*mainWindow);
    };

    // The one model of the run, built before QML asks for it; it lives until the engine is gone.
    SettingsStore settings(SettingsStore::userDefaults());
    // The theme follows the settings that stand in for the desktop's accessibility switches.
    const auto applyReductions = [&theme, &settings] {
        theme.setReduceTransparency(settings.reduceTransparency());
        theme.setReduceMotion(settings.reduceMotion());
    };
    applyReductions();
    QObject::connect(&settings, &SettingsStore::reduceTransparencyChanged, &theme, applyReductions);
    QObject::connect(&settings, &SettingsStore::reduceMotionChanged, &theme, applyReductions);
    AppServices services = systemAppServices(&settings);
    // Only the lock holder may finish a cleanup cut short: beside another instance, the run could
    // be that one's, still going.
    services.recoversInterruptedCleanups = holdsInstanceLock;
    AppModel model(services);
    AppModel::setInstance(&model);
    QObject::connect(&model, &AppModel::readyToQuit, &model, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);

    // Every way out of the program (the window's shortcut, the tray panel) asks the model, which
    // lets a running cleanup finish first.
    SystemDesktopServices desktop(showMainWindow, [&model] { model.requestQuit(); });
    DesktopServices::setInstance(&desktop);
    SystemFolderImporter folderImporter;
    FolderImporter::setInstance(&folderImporter);

    // Before any button is made, so assistive tools can press each one.
    AccessibleButtons::install();
    ReturnPressesButtons::install();
    TabFocusInView::install();
    QQmlApplicationEngine engine;
    if (hooks.engineCreated)
        hooks.engineCreated(engine);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Tallowmere/App/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    mainWindow = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!mainWindow)
        return 1;
    // The window comes back where it was left, on the section it showed (see keepsWindowState).
    WindowStateStore windowStateStore;
    std::optional<MainWindowState> windowState;
    if (hooks.keepsWindowState) {
        windowState.emplace(*mainWindow, windowStateStore);
        windowState->restore();
    }
    // The notification lab is in no sidebar: this option (or Ctrl+Shift+N in the window) opens it.
    // Other arguments are left alone, as before.
    QCommandLineParser arguments;
    const QCommandLineOption notificationLab(QStringLiteral("notification-lab"), QStringLiteral("Open the notification lab."));
    arguments.addOption(notificationLab);
    (void)arguments.parse(QCoreApplication::arguments());
    if (arguments.isSet(notificationLab))
        mainWindow->setProperty("section", QStringLiteral("notificationLab"));
    // Showing the window starts the model (Main.qml), this first time and each time after.
    showMainWindow();

    // Only the lock holder answers a second start: a socket left there is then a dead instance's.
    InstanceActivation activation;
    if (holdsInstanceLock)
        activation.listen(showMainWindow);

    // The storage status in the tray, when the desktop has one. Closing the window hides it while
    // the tray is there to come back through, and quits the program when it is not.
    TrayIcon tray(model, engine);
    MainWindowClosing closing(*mainWindow, [&desktop] { desktop.quit(); });
    QObject::connect(&tray, &TrayIcon::shownChanged, &closing, &MainWindowClosing::setHasTray);
    // What the first frame can do without waits for it: the window's content and start-up (Main.qml
    // makes them once `firstFrameShown` is set; the first frame shows the empty window). The content
    // is made then and there, so the next frame shows it; what the content does not show waits in
    // turn for that frame: the open-failure alert (`contentShown`), the window icon, whose look-up
    // reads the icon theme, and the tray, which asks the session bus for a host.
    afterFirstFrame(*mainWindow, [&tray, &closing, mainWindow] {
        mainWindow->setProperty("firstFrameShown", true);
        afterFirstFrame(*mainWindow, [&tray, &closing, mainWindow] {
            mainWindow->setProperty("contentShown", true);
            QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tallowmere"), QIcon(QStringLiteral(":/icons/tallowmere.svg"))));
            closing.setHasTray(tray.show());
        });
    });

    if (hooks.started && !hooks.started(ApplicationParts{*mainWindow, model, tray}))
        return 1;
    return QApplication::exec();
}
