import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// The list of sections; the notification lab is not among them.
Pane {
    id: sidebar
    required property string selection
    signal sectionChosen(string section)

    padding: 0
    background: Rectangle { color: Theme.secondaryBackground }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ListView {
            id: list
            objectName: "sectionList"
            model: Sections.visible
            currentIndex: {
                for (let i = 0; i < Sections.visible.length; ++i) {
                    if (Sections.visible[i].raw === sidebar.selection)
                        return i
                }
                return -1
            }
            keyNavigationEnabled: true
            focus: true
            clip: true
            topMargin: 8
            Layout.fillWidth: true
            Layout.fillHeight: true

            delegate: ItemDelegate {
                id: row
                required property var modelData
                required property int index
                objectName: "section_" + modelData.raw
                width: ListView.view.width
                text: modelData.title
                icon.name: Icons.name(modelData.symbolName)
                icon.color: highlighted ? palette.highlightedText : Theme.secondaryText
                highlighted: ListView.isCurrentItem
                leftPadding: 14
                background: Rectangle {
                    radius: 6
                    x: 6
                    width: row.width - 12
                    color: row.highlighted ? Theme.accent : (row.hovered || row.down ? Theme.quaternaryFill : "transparent")
                }
                onClicked: sidebar.sectionChosen(modelData.raw)
            }
            onCurrentIndexChanged: {
                if (currentIndex >= 0 && Sections.visible[currentIndex].raw !== sidebar.selection)
                    sidebar.sectionChosen(Sections.visible[currentIndex].raw)
            }
        }
    }
}
