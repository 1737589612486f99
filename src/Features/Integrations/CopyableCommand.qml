import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// A shell command the user can select or copy. "Copied" stays for as long as this row exists.
RowLayout {
    id: row
    required property string command
    property bool copied: false

    spacing: 8

    Rectangle {
        radius: 6
        color: Theme.quaternaryFill
        implicitWidth: commandText.implicitWidth + 16
        implicitHeight: commandText.implicitHeight + 8
        TextEdit {
            id: commandText
            objectName: "commandText"
            textFormat: TextEdit.PlainText
            x: 8
            y: 4
            text: row.command
            readOnly: true
            selectByMouse: true
            font.family: Theme.monospaceFamily
            font.pointSize: Theme.body.pointSize
            color: Theme.primaryText
            selectionColor: Theme.accent
        }
    }
    Button {
        objectName: "copyButton"
        text: row.copied ? "Copied" : "Copy"
        flat: true
        palette.buttonText: Theme.accent
        onClicked: {
            DesktopServices.copyText(row.command)
            row.copied = true
        }
    }
}
