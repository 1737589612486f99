import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// One item of build output: its name and size, the folder it sits in, what it is, what rebuilds
// it and when it last changed, and why its last move to the Trash failed.
ListRowItem {
    id: row
    required property string title
    required property string sizeText
    required property string folderPath
    required property string whatItIs
    required property string rebuiltByLine
    required property string removalError
    required property string accessibilityLabel

    topPadding: 3
    bottomPadding: 3
    spacing: 4
    Accessible.name: accessibilityLabel

    function weighted(font, weight) {
        const spec = { family: font.family, weight: weight }
        if (font.pointSize > 0)
            spec.pointSize = font.pointSize
        else
            spec.pixelSize = font.pixelSize
        return Qt.font(spec)
    }

    RowLayout {
        spacing: 8
        Layout.fillWidth: true
        Label {
            objectName: "rowTitle"
            textFormat: Text.PlainText
            text: row.title
            font: row.weighted(Theme.monospacedDigits(Theme.body), Font.Medium)
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Label {
            objectName: "rowSize"
            textFormat: Text.PlainText
            text: row.sizeText
            font: Theme.monospacedDigits(Theme.body)
        }
    }
    Label {
        objectName: "rowFolder"
        textFormat: Text.PlainText
        text: row.folderPath
        font: Theme.caption
        color: Theme.secondaryText
        elide: Text.ElideMiddle
        maximumLineCount: 1
        Layout.fillWidth: true
    }
    Label {
        objectName: "rowWhatItIs"
        textFormat: Text.PlainText
        text: row.whatItIs
        font: Theme.caption
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Label {
        objectName: "rowRebuiltBy"
        textFormat: Text.PlainText
        visible: row.rebuiltByLine.length > 0
        text: row.rebuiltByLine
        font: Theme.caption
        color: Theme.secondaryText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    RowLayout {
        objectName: "rowRemovalError"
        visible: row.removalError.length > 0
        spacing: 4
        Layout.fillWidth: true
        SymbolIcon {
            symbolName: "exclamationmark.triangle"
            color: Theme.orange
            size: 11
            Layout.alignment: Qt.AlignTop
        }
        Label {
            objectName: "rowRemovalErrorText"
            textFormat: Text.PlainText
            text: row.removalError
            font: Theme.caption
            color: Theme.orange
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
