import QtQuick
import QtQuick.Controls
import Tallowmere

// The main window's File menu. Main.qml makes it after the window's first frame.
Menu {
    id: menu
    signal preferencesRequested()

    title: "&File"
    Action {
        objectName: "preferencesAction"
        text: "&Preferences…"
        shortcut: "Ctrl+,"
        onTriggered: menu.preferencesRequested()
    }
    MenuSeparator {}
    Action {
        text: "&Quit Tallowmere"
        onTriggered: DesktopServices.quit()
    }
}
