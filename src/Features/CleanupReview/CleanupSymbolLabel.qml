import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// A symbol and a text that wraps beside it.
RowLayout {
    id: symbolLabel
    property alias text: label.text
    property alias font: label.font
    property alias color: label.color
    property string symbolName
    property color symbolColor: Theme.secondaryText

    spacing: 6
    Layout.fillWidth: true

    SymbolIcon {
        symbolName: symbolLabel.symbolName
        color: symbolLabel.symbolColor
        size: 16
        Layout.alignment: Qt.AlignTop
    }
    Label {
        id: label
        objectName: "text"
        textFormat: Text.PlainText
        font: Theme.callout
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
