import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// In place of a chart with nothing to plot: a symbol and a message that wraps.
Item {
    id: placeholder
    required property string message
    required property string symbolName

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight + 36

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        SymbolIcon {
            symbolName: placeholder.symbolName
            color: Theme.secondaryText
            size: 18
        }
        Label {
            objectName: "placeholderMessage"
            textFormat: Text.PlainText
            text: placeholder.message
            font: Theme.callout
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
