import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// A capsule with a title and a symbol in a tint, read by screen readers as its title alone.
// An item rather than a control: a control reports its own accessible role, not the one set here.
Item {
    id: badge
    required property string title
    required property string symbolName
    required property color tint

    property font font: Theme.callout
    property real leftPadding: 8
    property real rightPadding: 8
    property real topPadding: 3
    property real bottomPadding: 3
    implicitWidth: content.implicitWidth + leftPadding + rightPadding
    implicitHeight: content.implicitHeight + topPadding + bottomPadding

    Accessible.role: Accessible.StaticText
    Accessible.name: title

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.faded(badge.tint, 0.12)
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.topMargin: badge.topPadding
        anchors.bottomMargin: badge.bottomPadding
        anchors.leftMargin: badge.leftPadding
        anchors.rightMargin: badge.rightPadding
        spacing: 4
        SymbolIcon {
            objectName: "badgeIcon"
            symbolName: badge.symbolName
            color: badge.tint
            size: 14
        }
        Label {
            objectName: "badgeTitle"
            textFormat: Text.PlainText
            text: badge.title
            color: badge.tint
            font: badge.font
            Accessible.ignored: true
        }
    }
}
