import QtQuick
import QtQuick.Controls
import Tallowmere

// A button drawn as plain text in the accent colour, without a bezel, in the caption font.
AbstractButton {
    id: button
    font: Theme.caption
    padding: 2
    Accessible.role: Accessible.Button
    Accessible.name: text

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    contentItem: Label {
        text: button.text
        font: button.font
        color: button.enabled ? Theme.accent : Theme.tertiaryText
        opacity: button.down ? 0.6 : 1
        Accessible.ignored: true
    }
}
