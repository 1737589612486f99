import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// A titled group of the review sheet: the title in headline font, then the content.
ColumnLayout {
    id: section
    required property string title
    default property alias content: body.data

    spacing: 6
    Layout.fillWidth: true

    Label {
        objectName: "sectionTitle"
        textFormat: Text.PlainText
        text: section.title
        font: Theme.headline
        Accessible.role: Accessible.Heading
        Layout.fillWidth: true
    }
    ColumnLayout {
        id: body
        spacing: 6
        Layout.fillWidth: true
    }
}
