import QtQuick
import QtQuick.Controls
import Tallowmere

// The main window's menu bar. Main.qml makes it after the window's first frame.
MenuBar {
    id: bar
    signal preferencesRequested()

    objectName: "mainMenu"
    Menu {
        title: "&File"
        Action {
            objectName: "preferencesAction"
            text: "&Preferences…"
            shortcut: "Ctrl+,"
            onTriggered: bar.preferencesRequested()
        }
        MenuSeparator {}
        Action {
            text: "&Quit Tallowmere"
            onTriggered: DesktopServices.quit()
        }
    }
}
