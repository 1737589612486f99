import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// A form row: a title on the left and its control or value on the right.
RowLayout {
    id: row
    required property string label
    default property alias content: slot.data

    spacing: 12
    Layout.fillWidth: true

    Label {
        objectName: "rowLabel"
        textFormat: Text.PlainText
        text: row.label
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        elide: Text.ElideRight
    }
    RowLayout {
        id: slot
        objectName: "rowContent"
        spacing: 6
        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
    }
}
