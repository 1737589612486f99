import QtQuick
import QtQuick.Layouts

// A row of a list, read by a screen reader as one selectable list item named by the row: its
// children stand in a column inset by the paddings. An item rather than a control: a control
// reports its own accessible role, not the one set here.
Item {
    id: row
    property real topPadding: 0
    property real bottomPadding: 0
    property alias spacing: content.spacing
    default property alias contentData: content.data

    implicitWidth: content.implicitWidth
    implicitHeight: content.implicitHeight + topPadding + bottomPadding
    Accessible.role: Accessible.ListItem
    Accessible.selectable: true

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.topMargin: row.topPadding
        anchors.bottomMargin: row.bottomPadding
    }
}
