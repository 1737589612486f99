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
    // Each opening starts with no command focused. The content keeps the command it focused last
    // and would hand it back, so on closing the keys go to an item of their own that presses
    // nothing. (Done on closing: the notice of an opening can come after the first keys.)
    onVisibleChanged: if (!visible) opening.forceActiveFocus()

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
    // Holds the keys until a command takes them; the arrows go on to the content.
    Item {
        id: opening
        focus: true
        Keys.forwardTo: [content]
    }
    MenuBarContentView {
        id: content
        anchors.fill: parent
        onActionTaken: panel.hide()
    }
}
