import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// One watched folder: its name and path over its size and change (a spinner while it is being
// sized), its level, when it was scanned and the scan's problem, with Show in Files and Rescan, and the
// largest items of this run's scan behind a disclosure.
ListRowItem {
    id: row
    required property string folderID
    required property string displayName
    required property string path
    required property bool isScanning
    required property string sizeText
    required property string changeText
    required property string level
    required property string scannedText
    required property string lastScanError
    required property var largestItems
    required property string accessibilityLabel
    property bool largestItemsExpanded: false

    topPadding: 4
    bottomPadding: 4
    spacing: 6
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

        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Label {
                objectName: "rowName"
                textFormat: Text.PlainText
                text: row.displayName
                font: row.weighted(Theme.body, Font.Medium)
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                objectName: "rowPath"
                textFormat: Text.PlainText
                text: row.path
                font: Theme.caption
                color: Theme.secondaryText
                elide: Text.ElideMiddle
                maximumLineCount: 1
                Layout.fillWidth: true
            }
        }
        BusyIndicator {
            objectName: "rowSpinner"
            visible: row.isScanning
            running: row.isScanning
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
        }
        ColumnLayout {
            visible: !row.isScanning
            spacing: 2
            Label {
                objectName: "rowSize"
                textFormat: Text.PlainText
                text: row.sizeText
                font: Theme.monospacedDigits(Theme.body)
                Layout.alignment: Qt.AlignRight
            }
            Label {
                objectName: "rowChange"
                textFormat: Text.PlainText
                visible: row.changeText.length > 0
                text: row.changeText
                font: Theme.monospacedDigits(Theme.caption)
                color: Theme.secondaryText
                Layout.alignment: Qt.AlignRight
            }
        }
    }

    RowLayout {
        spacing: 10
        Layout.fillWidth: true

        StatusBadge {
            objectName: "rowLevel"
            visible: row.level !== "normal"
            title: Format.storageLevelTitle(row.level)
            symbolName: Format.storageLevelSymbol(row.level)
            tint: Theme.storageLevelTint(row.level)
        }
        Label {
            objectName: "rowScanned"
            textFormat: Text.PlainText
            text: row.scannedText
            font: Theme.caption
            color: Theme.secondaryText
        }
        RowLayout {
            objectName: "rowError"
            visible: row.lastScanError.length > 0
            spacing: 4
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            SymbolIcon {
                symbolName: "exclamationmark.triangle"
                color: Theme.secondaryText
                size: 11
            }
            Label {
                objectName: "rowErrorText"
                textFormat: Text.PlainText
                text: row.lastScanError
                font: Theme.caption
                color: Theme.secondaryText
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        Item {
            visible: row.lastScanError.length === 0
            Layout.fillWidth: true
        }
        LinkStyleButton {
            objectName: "revealButton"
            text: "Show in Files"
            onClicked: DesktopServices.reveal([row.path])
        }
        LinkStyleButton {
            objectName: "rescanButton"
            text: "Rescan"
            onClicked: AppModel.scan(row.folderID, true)
        }
    }

    ColumnLayout {
        objectName: "largestItems"
        visible: row.largestItems.length > 0
        spacing: 2
        Layout.fillWidth: true

        AbstractButton {
            objectName: "largestItemsToggle"
            Accessible.role: Accessible.Button
            Accessible.name: "Largest items"
            checkable: true
            checked: row.largestItemsExpanded
            onToggled: row.largestItemsExpanded = checked
            contentItem: RowLayout {
                spacing: 4
                Label {
                    textFormat: Text.PlainText
                    text: "›"
                    font: Theme.caption
                    rotation: row.largestItemsExpanded ? 90 : 0
                    Layout.preferredWidth: 10
                    horizontalAlignment: Text.AlignHCenter
                }
                Label {
                    textFormat: Text.PlainText
                    text: "Largest items"
                    font: Theme.caption
                }
            }
        }
        Repeater {
            objectName: "largestItemRows"
            model: row.largestItemsExpanded ? row.largestItems : []
            delegate: RowLayout {
                required property var modelData
                objectName: "largestItem_" + modelData.name
                spacing: 8
                Layout.fillWidth: true
                Layout.leftMargin: 14
                Label {
                    textFormat: Text.PlainText
                    text: modelData.name
                    font: Theme.monospacedDigits(Theme.caption)
                    color: Theme.secondaryText
                    elide: Text.ElideMiddle
                    Layout.fillWidth: true
                }
                Label {
                    textFormat: Text.PlainText
                    text: modelData.bytesText
                    font: Theme.monospacedDigits(Theme.caption)
                    color: Theme.secondaryText
                }
            }
        }
    }
}
