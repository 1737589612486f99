import QtQuick
import QtQuick.Controls
import Tallowmere

// One command of the tray panel: a symbol and a title, the full width of the panel, left-aligned.
// From the keyboard it is a Tab stop with a ring, Up and Down move to the command before or after
// it, and Return or Space presses it.
ItemDelegate {
    id: action
    required property string symbolName

    icon.name: Icons.name(symbolName)
    icon.width: 16
    icon.height: 16
    leftPadding: 6
    rightPadding: 6
    topPadding: 4
    bottomPadding: 4
    focusPolicy: Qt.StrongFocus
    Accessible.name: text

    // Moves the focus as Tab and Shift+Tab do, so the ring shows where it went.
    function moveFocus(forward) {
        const next = action.nextItemInFocusChain(forward)
        if (next)
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }
    Keys.onDownPressed: moveFocus(true)
    Keys.onUpPressed: moveFocus(false)

    background: Rectangle {
        radius: 5
        color: action.hovered || action.down ? Theme.quaternaryFill : "transparent"
        // Where the keyboard's focus is.
        Rectangle {
            objectName: "focusRing"
            anchors.fill: parent
            visible: action.visualFocus
            radius: parent.radius
            color: "transparent"
            border.width: 2
            border.color: Theme.accent
        }
    }
}
