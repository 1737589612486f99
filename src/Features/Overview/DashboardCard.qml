import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// The frame of a dashboard card: a title (and subtitle) with an optional trailing item in the
// header, then the content, which fills the card's width. A screen reader finds it as a group
// named by its title.
// An item rather than a control: a control reports its own accessible role, not the one set here.
Item {
    id: card
    required property string title
    property string subtitle
    property alias trailing: trailingSlot.data
    default property alias content: contentSlot.data

    property real padding: 14
    readonly property real leftPadding: padding
    readonly property real rightPadding: padding
    readonly property real topPadding: padding
    readonly property real bottomPadding: padding
    implicitWidth: frame.implicitWidth + leftPadding + rightPadding
    implicitHeight: frame.implicitHeight + topPadding + bottomPadding
    baselineOffset: topPadding + frame.baselineOffset
    Accessible.role: Accessible.Grouping
    Accessible.name: title
    Accessible.description: subtitle

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.secondaryBackground
        border.width: 1
        border.color: Theme.faded(Theme.separator, 0.6)
    }

    ColumnLayout {
        id: frame
        anchors.fill: parent
        anchors.margins: card.padding
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                spacing: 1
                Layout.alignment: Qt.AlignTop
                Label {
                    objectName: "cardTitle"
                    textFormat: Text.PlainText
                    text: card.title
                    font: Theme.headline
                }
                Label {
                    objectName: "cardSubtitle"
                    textFormat: Text.PlainText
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
