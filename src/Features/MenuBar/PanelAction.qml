import QtQuick
import QtQuick.Controls
import Tallowmere

// One command of the tray panel: a symbol and a title, the full width of the panel, left-aligned.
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
    Accessible.name: text
    background: Rectangle {
        radius: 5
        color: action.hovered || action.down || action.visualFocus ? Theme.quaternaryFill : "transparent"
    }
}
