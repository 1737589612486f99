import QtQuick
import QtQuick.Controls
import Tallowmere

// The preferences in a window of their own, as the desktop keeps them: opened from the main
// window's menu or with Ctrl+,; the same form as the sidebar's Preferences section.
ApplicationWindow {
    id: preferencesWindow
    objectName: "tallowmere.preferences"
    title: "Preferences — Tallowmere"
    width: 720
    height: 760
    minimumWidth: 560
    minimumHeight: 400
    color: Theme.windowBackground

    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: DesktopServices.quit()
    }
    Shortcut {
        sequence: StandardKey.Cancel
        onActivated: preferencesWindow.close()
    }

    PreferencesView {
        objectName: "preferencesForm"
        anchors.fill: parent
    }
}
