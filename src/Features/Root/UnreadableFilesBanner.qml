import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// Above the section's screen while a file the program keeps could not be read: which file, why,
// and where it was set aside, so an empty list is not taken for lost work.
ColumnLayout {
    id: banner
    required property var messages
    visible: messages.length > 0
    spacing: 6

    Repeater {
        model: banner.messages
        delegate: RowLayout {
            id: line
            required property string modelData
            required property int index
            objectName: "unreadableFile_" + index
            spacing: 8
            Layout.fillWidth: true
            SymbolIcon {
                symbolName: "exclamationmark.triangle"
                color: Theme.orange
                size: 14
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 2
            }
            Label {
                objectName: "unreadableFileMessage"
                text: line.modelData
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.callout
                Layout.fillWidth: true
            }
        }
    }
}
