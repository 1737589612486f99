// Entry point of the view tests: a QApplication (charts and the tray need one), offscreen, with the
// program's icon themes and a recording double for the desktop. Any QML warning fails the run.
#include "App/SymbolIcons.h"
#include "RecordingDesktopServices.h"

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

} // namespace

class ViewTestSetup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        SymbolIcons::installIconThemes();
        DesktopServices::setInstance(&desktop);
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
    }

public:
    RecordingDesktopServices desktop;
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
