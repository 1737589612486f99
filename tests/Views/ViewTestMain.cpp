// Entry point of the view tests: a QApplication (charts and the tray need one), offscreen, with the
// program's icon themes and a recording double for the desktop. Any QML warning fails the run.
#include "App/AppModel.h"
#include "App/StorageModel.h"
#include "App/SymbolIcons.h"
#include "Doubles/ModelDoubles.h"
#include "Features/Worktrees/WorktreesModel.h"
#include "RecordingDesktopServices.h"
#include "WorktreeViewFixture.h"

#include <QApplication>
#include <QMutex>
#include <QQmlEngine>
#include <QQmlError>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(TallowmerePlugin)

namespace {

// Errors the engine reports outside any test function (loading a file, a binding that fails
// while a test file is set up). Inside test functions ViewTestCase fails on every warning.
QMutex warningsMutex;
QStringList qmlWarnings;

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

class ViewTestSetup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        SymbolIcons::installIconThemes();
        DesktopServices::setInstance(&desktop);
        qmlRegisterSingletonInstance("TallowmereTest", 1, 0, "WorktreeFixture", &worktreeFixture);
    }
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QObject::connect(engine, &QQmlEngine::warnings, engine, [](const QList<QQmlError>& errors) {
            QMutexLocker lock(&warningsMutex);
            for (const auto& error : errors)
                qmlWarnings.append(error.toString());
        });
        desktop.clear();
        if (!model)
            makeModel();
    }

public:
    // The application model on doubles, in the fixture state every view test starts from: a low
    // reading and two worktrees.
    void makeModel()
    {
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

    RecordingDesktopServices desktop;
    WorktreeViewFixture worktreeFixture;
    std::unique_ptr<ModelDoubles> doubles;
    std::unique_ptr<AppModel> model;
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ViewTestSetup setup;
    const int failures = quick_test_main_with_setup(argc, argv, "views", QUICK_TEST_SOURCE_DIR, &setup);
    QMutexLocker lock(&warningsMutex);
    for (const auto& warning : qmlWarnings)
        std::fprintf(stderr, "QML warning: %s\n", qUtf8Printable(warning));
    return failures != 0 ? failures : (qmlWarnings.isEmpty() ? 0 : 1);
}

#include "ViewTestMain.moc"
