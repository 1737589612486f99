import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Fusion
import QtQuick.Controls.Fusion.impl
import Tallowmere

// A highlighted button: the action a screen or sheet offers first. The style outlines a highlighted
// button as it outlines a focused one, so the highlight alone looked focused; this one keeps the
// plain outline and shows the keyboard's focus with a ring outside the button.
Button {
    id: button
    highlighted: true

    background: ButtonPanel {
        implicitWidth: 80
        implicitHeight: 24
        control: button
        border.color: Fusion.buttonOutline(button.palette, false, button.enabled)

        Rectangle {
            objectName: "focusRing"
            visible: button.visualFocus
            anchors.fill: parent
            anchors.margins: -3
            radius: 4
            color: "transparent"
            border.width: 2
            border.color: Theme.accent
        }
    }
}
