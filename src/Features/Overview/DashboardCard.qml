import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// The frame of a dashboard card: a title (and subtitle) with an optional trailing item in the
// header, then the content, which fills the card's width.
Control {
    id: card
    required property string title
    property string subtitle
    property alias trailing: trailingSlot.data
    default property alias content: contentSlot.data

    padding: 14

    background: Rectangle {
        radius: 12
        color: Theme.secondaryBackground
        border.width: 1
        border.color: Theme.faded(Theme.separator, 0.6)
    }

    contentItem: ColumnLayout {
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                spacing: 1
                Layout.alignment: Qt.AlignTop
                Label {
                    objectName: "cardTitle"
                    text: card.title
                    font: Theme.headline
                }
                Label {
                    objectName: "cardSubtitle"
                    visible: card.subtitle.length > 0
                    text: card.subtitle
                    font: Theme.caption
                    color: Theme.secondaryText
                }
            }
            Item { Layout.fillWidth: true }
            RowLayout {
                id: trailingSlot
                objectName: "cardTrailing"
                Layout.alignment: Qt.AlignTop
            }
        }
        ColumnLayout {
            id: contentSlot
            objectName: "cardContent"
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
