import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// Above the section's screen while a quit waits for a running cleanup, as the tray panel says it.
Rectangle {
    id: notice
    visible: AppModel.isQuitPending
    implicitHeight: visible ? line.implicitHeight + 16 : 0
    color: Theme.secondaryBackground

    SymbolLabel {
        id: line
        objectName: "quitPendingText"
        anchors.verticalCenter: parent.verticalCenter
        x: 16
        width: parent.width - 32
        text: Format.productName + " quits when the cleanup finishes."
        symbolName: "power"
        tint: Theme.secondaryText
        font: Theme.callout
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.separator
    }
}
