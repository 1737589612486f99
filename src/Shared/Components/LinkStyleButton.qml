import QtQuick
import QtQuick.Controls
import Tallowmere

// A button drawn as plain text in the accent colour, without a bezel, in the caption font.
AbstractButton {
    id: button
    font: Theme.caption
    padding: 2
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    contentItem: Label {
        textFormat: Text.PlainText
        text: button.text
        font: button.font
        color: button.enabled ? Theme.accent : Theme.tertiaryText
        opacity: button.down ? 0.6 : 1
        Accessible.ignored: true
    }

    // Where the keyboard's focus is: a ring around the text.
    background: Rectangle {
        objectName: "focusRing"
        visible: button.visualFocus
        color: "transparent"
        radius: 3
        border.width: 2
        border.color: Theme.accent
    }
}
