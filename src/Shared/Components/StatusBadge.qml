import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// A capsule with a title and a symbol in a tint, read by screen readers as its title alone.
Control {
    id: badge
    required property string title
    required property string symbolName
    required property color tint

    font: Theme.callout
    leftPadding: 8
    rightPadding: 8
    topPadding: 3
    bottomPadding: 3

    Accessible.role: Accessible.StaticText
    Accessible.name: title

    background: Rectangle {
        radius: height / 2
        color: Theme.faded(badge.tint, 0.12)
    }

    contentItem: RowLayout {
        spacing: 4
        SymbolIcon {
            objectName: "badgeIcon"
            symbolName: badge.symbolName
            color: badge.tint
            size: 14
        }
        Label {
            objectName: "badgeTitle"
            text: badge.title
            color: badge.tint
            font: badge.font
            Accessible.ignored: true
        }
    }
}
