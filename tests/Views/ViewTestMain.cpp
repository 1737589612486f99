// Entry point of the view tests: private HOME and XDG folders, a QApplication (charts and the tray
// need one), offscreen, with the program's icon themes and a recording double for the desktop. Any
// QML warning fails the run.
#include "App/Doubles/RecordingDesktopServices.h"
#include "App/Doubles/StaticFolderImporter.h"
#include "App/ReturnPressesButtons.h"
#include "App/SymbolIcons.h"
#include "App/TabFocusInView.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/Areas/StorageModel.h"
#include "ApplicationModel/Areas/WorktreesModel.h"
#include "ApplicationModel/Doubles/ModelDoubles.h"
#include "FolderViewFixture.h"
#include "HistoryViewFixture.h"
#include "NotificationLabViewFixture.h"
#include "SettingsViewFixture.h"
#include "Support/PrivateHome.h"
#include "ViewFixture.h"
#include "WorktreeViewFixture.h"

#include <QApplication>
#include <QMutex>
#include <QQmlEngine>
#include <QQmlError>
#include <QtQml/qqml.h>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <cstdio>

// Links in the statically built QML plugin's registration, so the module resolves when a test file
// imports it.
Q_IMPORT_QML_PLUGIN(TallowmerePlugin)

namespace {

// Errors the engine reports outside any test function (loading a file, a binding that fails
// while a test file is set up). Inside test functions ViewTestCase fails on every warning.
QMutex warningsMutex;
// Appended under warningsMutex by the engine's warnings handler and read under the same lock by
// main() after the run. Any entry left here turns a run with no failed test into exit code 1.
QStringList qmlWarnings;

} // namespace

// quick_test_main_with_setup calls these slots by name. It calls applicationAvailable() once,
// after the QApplication exists, and qmlEngineAvailable() for each test file's fresh engine.
// Process-wide hooks are installed once, and the model is rebuilt per engine.
class ViewTestSetup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        SymbolIcons::installIconThemes();
        ReturnPressesButtons::install();
        TabFocusInView::install();
        // The instances point at members of this object, which lives in main() until the whole run
        // has returned. That is why they are cleared per engine rather than rebuilt.
        DesktopServices::setInstance(&desktop);
        FolderImporter::setInstance(&folderImporter);
        registerFixtures();
    }
    // A fresh engine means a new test file is about to load, so the records of the previous file
    // are dropped and the model and fixtures are built anew before any QML asks for a singleton.
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        // qrc:/qt/qml is the resource prefix that qt_add_qml_module places modules under, so the
        // imported plugin's QML files are found there.
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The engine is the connection's context, so the handler is dropped with that engine and
        // never fires for a destroyed one.
        QObject::connect(engine, &QQmlEngine::warnings, engine, [](const QList<QQmlError>& errors) {
            QMutexLocker lock(&warningsMutex);
            for (const auto& error : errors)
                qmlWarnings.append(error.toString());
        });
        desktop.clear();
        folderImporter.reset();
        // The singleton callbacks registered in applicationAvailable() read the fixture pointers
        // only when an engine first asks. Rebuilding here gives each engine the objects made for
        // it.
        makeModel();
    }

public:
    // The application model on doubles, in the fixture state every view test starts from: a low
    // reading and two worktrees. Each test file has one of its own, as when it runs alone, so
    // what one file leaves behind (a stored folder, say) is never met by the next.
    void makeModel()
    {
        // The instance is cleared first, and the pieces are destroyed in the reverse order of
        // their construction. Each fixture holds references to the doubles, the model or the
        // common fixture, and the model is built on the doubles' services, so nothing outlives
        // what it refers to.
        AppModel::setInstance(nullptr);
        settingsFixture.reset();
        folderFixture.reset();
        labFixture.reset();
        historyFixture.reset();
        worktreeFixture.reset();
        fixture.reset();
        model.reset();
        doubles.reset();
        doubles = std::make_unique<ModelDoubles>();
        model = std::make_unique<AppModel>(doubles->services());
        fixture = std::make_unique<ViewFixture>(*doubles, *model);
        // The common fixture is reset before WorktreeViewFixture is built, because that
        // constructor records the doubles' clock and its reset() later returns the clock to that
        // time.
        fixture->reset();
        worktreeFixture = std::make_unique<WorktreeViewFixture>(*fixture);
        historyFixture = std::make_unique<HistoryViewFixture>(*model);
        labFixture = std::make_unique<NotificationLabViewFixture>(*doubles, *model);
        folderFixture = std::make_unique<FolderViewFixture>(*doubles, *model);
        settingsFixture = std::make_unique<SettingsViewFixture>(*doubles, *model, *fixture);
        // Set last, once every fixture exists; WorktreeViewFixture reaches the model only through
        // AppModel::instance().
        AppModel::setInstance(model.get());
    }

    void registerFixtures()
    {
        // A callback rather than an instance: each test file has an engine of its own.
        qmlRegisterSingletonType<ViewFixture>("TallowmereTesting", 1, 0, "ViewFixture",
                                              [this](QQmlEngine* engine, QJSEngine*) -> QObject* {
                                                  // CppOwnership keeps the engine from deleting the
                                                  // object when the engine is torn down; the
                                                  // unique_ptr member owns it and replaces it in
                                                  // makeModel().
                                                  engine->setObjectOwnership(fixture.get(), QQmlEngine::CppOwnership);
                                                  return fixture.get();
                                              });
        qmlRegisterSingletonType<WorktreeViewFixture>("TallowmereTesting", 1, 0, "WorktreeFixture",
                                                      [this](QQmlEngine* engine, QJSEngine*) -> QObject* {
                                                          engine->setObjectOwnership(worktreeFixture.get(),
                                                                                     QQmlEngine::CppOwnership);
                                                          return worktreeFixture.get();
                                                      });
        qmlRegisterSingletonType<HistoryViewFixture>("TallowmereTesting", 1, 0, "HistoryFixture",
                                                     [this](QQmlEngine* engine, QJSEngine*) -> QObject* {
                                                         engine->setObjectOwnership(historyFixture.get(),
                                                                                    QQmlEngine::CppOwnership);
                                                         return historyFixture.get();
                                                     });
        qmlRegisterSingletonType<NotificationLabViewFixture>("TallowmereTesting", 1, 0, "LabFixture",
                                                             [this](QQmlEngine* engine, QJSEngine*) -> QObject* {
                                                                 engine->setObjectOwnership(labFixture.get(),
                                                                                            QQmlEngine::CppOwnership);
                                                                 return labFixture.get();
                                                             });
        qmlRegisterSingletonType<FolderViewFixture>("TallowmereTesting", 1, 0, "FolderFixture",
                                                    [this](QQmlEngine* engine, QJSEngine*) -> QObject* {
                                                        engine->setObjectOwnership(folderFixture.get(),
                                                                                   QQmlEngine::CppOwnership);
                                                        return folderFixture.get();
                                                    });
        qmlRegisterSingletonType<SettingsViewFixture>("TallowmereTesting", 1, 0, "SettingsFixture",
                                                      [this](QQmlEngine* engine, QJSEngine*) -> QObject* {
                                                          engine->setObjectOwnership(settingsFixture.get(),
                                                                                     QQmlEngine::CppOwnership);
                                                          return settingsFixture.get();
                                                      });
    }

    RecordingDesktopServices desktop;
    StaticFolderImporter folderImporter;
    // Declared in construction order, so the default destruction at the end of the run also tears
    // dependents down before what they refer to.
    std::unique_ptr<ModelDoubles> doubles;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ViewFixture> fixture;
    std::unique_ptr<WorktreeViewFixture> worktreeFixture;
    std::unique_ptr<HistoryViewFixture> historyFixture;
    std::unique_ptr<NotificationLabViewFixture> labFixture;
    std::unique_ptr<FolderViewFixture> folderFixture;
    std::unique_ptr<SettingsViewFixture> settingsFixture;
};

int main(int argc, char** argv)
{
    // Made before QApplication and kept until main returns, so every test file runs against the
    // same private HOME and XDG folders; if they cannot be set up, the run stops with 1 before any
    // test.
    const PrivateHome home;
    if (!home.isValid())
        return 1;
    // The platform plugin is picked when QApplication is constructed, so this must come first; a
    // platform chosen by the caller is left as it is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ViewTestSetup setup;
    const int failures = quick_test_main_with_setup(argc, argv, "views", QUICK_TEST_SOURCE_DIR, &setup);
    QMutexLocker lock(&warningsMutex);
    for (const auto& warning : qmlWarnings)
        std::fprintf(stderr, "QML warning: %s\n", qUtf8Printable(warning));
    // Test failures take precedence as the exit code. With 0 failures and, say, 2 collected
    // warnings (printed above), the result is 1; with neither it is 0.
    return failures != 0 ? failures : (qmlWarnings.isEmpty() ? 0 : 1);
}

#include "ViewTestMain.moc"
