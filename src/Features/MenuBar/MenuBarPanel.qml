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

    onActiveChanged: if (!active) hide()
    // Each opening starts with no command focused.
    onVisibleChanged: if (visible) content.forceActiveFocus()

    // Escape closes the panel as it closes a menu, wherever the focus is.
    Shortcut {
        sequence: "Escape"
        onActivated: panel.hide()
    }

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
