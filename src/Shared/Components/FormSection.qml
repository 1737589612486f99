import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// One group of a settings form: an optional header above a rounded panel whose rows are the
// children, one under the other.
ColumnLayout {
    id: section
    property string title
    default property alias rows: body.data

    spacing: 6

    Label {
        objectName: "sectionHeader"
        textFormat: Text.PlainText
        visible: section.title.length > 0
        text: section.title
        font: Theme.headline
        Layout.leftMargin: 4
        Accessible.role: Accessible.Heading
    }
    Rectangle {
        radius: 8
        color: Theme.secondaryBackground
        border.width: 1
        border.color: Theme.separator
        implicitHeight: body.implicitHeight + 24
        Layout.fillWidth: true

        ColumnLayout {
            id: body
            x: 14
            y: 12
            width: parent.width - 28
            spacing: 10
        }
    }
}
