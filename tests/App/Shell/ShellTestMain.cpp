// Entry point of the shell tests: an offscreen QApplication (the tray needs one) with the program's
// QML module and icon themes, then GoogleTest.
#include "App/SymbolIcons.h"

#include <QApplication>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(TallowmerePlugin)

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    SymbolIcons::installIconThemes();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
