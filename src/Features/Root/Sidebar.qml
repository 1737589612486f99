import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// The list of sections (the notification lab is not among them) and, while space is low, the
// storage status, which opens the worktree list.
Pane {
    id: sidebar
    required property string selection
    required property RootViewState viewState
    signal sectionChosen(string section)

    padding: 0
    background: Rectangle { color: Theme.secondaryBackground }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        KeyboardListView {
            id: list
            objectName: "sectionList"
            model: Sections.visible
            selectedRow: {
                for (let i = 0; i < Sections.visible.length; ++i) {
                    if (Sections.visible[i].raw === sidebar.selection)
                        return i
                }
                return -1
            }
            focus: true
            clip: true
            topMargin: 8
            Accessible.name: "Sections"
            Layout.fillWidth: true
            Layout.fillHeight: true
            onRowChosen: index => sidebar.sectionChosen(Sections.visible[index].raw)

            delegate: ItemDelegate {
                id: row
                required property var modelData
                required property int index
                objectName: "section_" + modelData.raw
                width: ListView.view.width
                text: modelData.title
                icon.name: Icons.name(modelData.symbolName)
                icon.color: highlighted ? palette.highlightedText : Theme.secondaryText
                highlighted: modelData.raw === sidebar.selection
                // The list takes the focus, not each row.
                focusPolicy: Qt.NoFocus
                leftPadding: 14
                Accessible.selectable: true
                Accessible.selected: highlighted
                background: Item {
                    // The keyboard's ring: an accent outline around the selected row's accent,
                    // with a gap of the sidebar's own colour between them.
                    Rectangle {
                        objectName: "sectionFocusRing"
                        visible: row.highlighted && list.activeFocus
                        anchors.fill: parent
                        anchors.leftMargin: 3
                        anchors.rightMargin: 3
                        radius: 8
                        color: "transparent"
                        border.width: 2
                        border.color: Theme.accent
                    }
                    Rectangle {
                        objectName: "sectionFill"
                        anchors.fill: parent
                        anchors.leftMargin: 7
                        anchors.rightMargin: 7
                        anchors.topMargin: 4
                        anchors.bottomMargin: 4
                        radius: 5
                        color: row.highlighted ? Theme.accent : (row.hovered || row.down ? Theme.quaternaryFill : "transparent")
                    }
                }
                onClicked: sidebar.sectionChosen(modelData.raw)
            }
        }

        Rectangle {
            objectName: "storageStatusDivider"
            visible: sidebar.viewState.showsStorageStatus
            color: Theme.separator
            Layout.fillWidth: true
            Layout.preferredHeight: 1
        }
        StorageStatusButton {
            objectName: "storageStatus"
            visible: sidebar.viewState.showsStorageStatus
            level: sidebar.viewState.storageStatusLevel
            levelTitle: sidebar.viewState.storageStatusTitle
            symbolName: sidebar.viewState.storageStatusSymbol
            freeText: sidebar.viewState.storageStatusFreeText
            Layout.fillWidth: true
            onClicked: sidebar.sectionChosen("worktrees")
        }
    }
}
