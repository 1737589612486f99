// Entry point of the view tests: private HOME and XDG folders, an offscreen QApplication (charts
// need one), and the application model built on doubles and handed to QML as its singleton. Any
// QML warning or error fails the run.
#include "App/AppModel.h"
#include "App/QmlWarningMonitor.h"
#include "Doubles/ModelDoubles.h"
#include "Features/Worktrees/WorktreesModel.h"
#include "App/StorageModel.h"

#include <QApplication>
#include <QDir>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <cstdio>
#include <cstdlib>

Q_IMPORT_QML_PLUGIN(TallowmerePlugin)

namespace {

Worktree fixtureWorktree(const QString& path, WorktreeSafety safety, qint64 size, bool main)
{
    Worktree worktree;
    worktree.path = path;
    worktree.repositoryRoot = QStringLiteral("/src/app");
    worktree.repositoryName = QStringLiteral("app");
    worktree.branch = main ? QStringLiteral("main") : QStringLiteral("feature");
    worktree.isMain = main;
    worktree.safety = safety;
    worktree.sizeBytes = size;
    return worktree;
}

} // namespace

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        if (!monitor)
            monitor = std::make_unique<QmlWarningMonitor>(*engine);
        if (model)
            return;
        // The fixture state every view test starts from: a low reading and two worktrees.
        doubles = std::make_unique<ModelDoubles>();
        doubles->settings->setMonitoringEnabled(false);
        doubles->settings->setThresholdMode(ThresholdMode::absolute);
        doubles->settings->setWarningAbsoluteBytes(200'000'000'000);
        doubles->settings->setCriticalAbsoluteBytes(50'000'000'000);
        model = std::make_unique<AppModel>(doubles->services());
        model->storageArea().setStorage(doubles->snapshot(100'000'000'000, 500'000'000'000));
        model->worktreesArea().setWorktrees({
            fixtureWorktree(QStringLiteral("/src/app"), WorktreeSafety::mainWorktree, 3'000'000, true),
            fixtureWorktree(QStringLiteral("/src/app-feature"), WorktreeSafety::dirtyTrackedChanges, 2'000'000, false),
        });
        AppModel::setInstance(model.get());
    }

public:
    std::unique_ptr<ModelDoubles> doubles;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QmlWarningMonitor> monitor;
};

int main(int argc, char** argv)
{
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tallowmere-views-XXXXXX"));
    if (!root.isValid())
        return 1;
    for (const auto& [variable, name] : {std::pair{"HOME", "home"}, {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
                                          {"XDG_CACHE_HOME", "cache"}, {"XDG_RUNTIME_DIR", "runtime"}}) {
        const QString path = root.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        ::setenv(variable, QFile::encodeName(path).constData(), 1);
    }
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication application(argc, argv);
    Setup setup;
    const int failures = quick_test_main_with_setup(argc, argv, "views", QUICK_TEST_SOURCE_DIR, &setup);
    const QStringList warnings = setup.monitor ? setup.monitor->warnings() : QStringList();
    for (const QString& warning : warnings)
        std::fprintf(stderr, "QML warning: %s\n", qUtf8Printable(warning));
    return failures != 0 || !warnings.isEmpty() ? 1 : 0;
}

#include "ViewTestMain.moc"
