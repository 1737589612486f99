import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// Under the sidebar while space is low: the level and the free space; a click anywhere in it
// opens the worktree list.
AbstractButton {
    id: button
    required property string level
    required property string levelTitle
    required property string symbolName
    required property string freeText

    padding: 10
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: levelTitle + ", " + freeText
    Accessible.description: "Opens the worktree list"

    background: Rectangle {
        color: button.hovered || button.down ? Theme.quaternaryFill : "transparent"
    }
    contentItem: RowLayout {
        spacing: 6
        SymbolIcon {
            objectName: "storageStatusIcon"
            symbolName: button.symbolName
            color: Theme.storageLevelTint(button.level)
            size: 18
            Layout.alignment: Qt.AlignVCenter
        }
        ColumnLayout {
            spacing: 1
            Layout.alignment: Qt.AlignVCenter
            Label {
                objectName: "storageStatusTitle"
                textFormat: Text.PlainText
                text: button.levelTitle
                font: Theme.calloutMedium
            }
            Label {
                objectName: "storageStatusFree"
                textFormat: Text.PlainText
                text: button.freeText
                font: Theme.caption
                color: Theme.secondaryText
            }
        }
        Item { Layout.fillWidth: true }
    }
}
