import QtQuick
import QtQuick.Controls
import Tallowmere

// The window the tray icon opens: a small frameless panel holding the tray content. It closes when
// it loses focus, like a menu.
Window {
    id: panel
    objectName: "tallowmere.panel"
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    width: content.implicitWidth
    height: content.implicitHeight
    color: Theme.windowBackground
    title: "Tallowmere storage status"

    // Each opening starts with no command focused.
    onActiveChanged: {
        if (active) {
            content.forceActiveFocus()
        } else {
            hide()
            content.forceActiveFocus()
        }
    }
    onVisibleChanged: content.forceActiveFocus()

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: Theme.separator
        z: 1
    }
    MenuBarContentView {
        id: content
        anchors.fill: parent
        // Takes the keys when the panel opens.
        focus: true
        onActionTaken: panel.hide()
    }
}
