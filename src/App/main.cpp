#include "App/AppModel.h"
#include "App/AppServices.h"
#include "App/QmlWarningMonitor.h"
#include "Persistence/SettingsStore.h"
#include "Persistence/SingleInstanceGuard.h"
#include "Shared/Logging/Log.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(TallowmerePlugin)

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallowmere"));
    QApplication::setOrganizationName(QStringLiteral("Tallowmere"));
    QApplication::setApplicationVersion(QStringLiteral(TALLOWMERE_VERSION));

    // One instance per user: a second one would overwrite the first one's files.
    SingleInstanceGuard instanceGuard;
    if (const auto outcome = instanceGuard.acquire(); !outcome) {
        // Without a lock file the folder is not writable either, so nothing can be overwritten.
        qCWarning(Log::app).noquote() << outcome.error().description();
    } else if (*outcome == SingleInstanceGuard::Outcome::alreadyRunning) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(SingleInstanceGuard::alreadyRunningMessage()));
        return 3;
    }

    // A smoke run loads the window, lets it render briefly and fails on any QML warning.
    const bool smokeTest = qEnvironmentVariableIntValue("TALLOWMERE_SMOKE_TEST") == 1;

    // The one model of the run, built before QML asks for it; it lives until the engine is gone.
    SettingsStore settings(SettingsStore::userDefaults());
    AppModel model(AppServices::system(&settings));
    AppModel::setInstance(&model);
    QObject::connect(&model, &AppModel::readyToQuit, &model, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);

    QQmlApplicationEngine engine;
    QmlWarningMonitor monitor(engine);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Tallowmere/App/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;

    if (smokeTest) {
        QTimer::singleShot(1000, &application, [&] {
            const QStringList warnings = monitor.warnings();
            for (const auto& warning : warnings)
                std::fprintf(stderr, "QML warning: %s\n", qUtf8Printable(warning));
            QApplication::exit(warnings.isEmpty() ? 0 : 2);
        });
    }
    return QApplication::exec();
}
