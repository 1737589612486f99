import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// A centred placeholder for an empty screen or list. Its button appears only with both an action
// title and an action.
Item {
    id: emptyState
    required property string title
    required property string message
    required property string symbolName
    property string actionTitle
    property var action: null

    readonly property bool hasAction: actionTitle.length > 0 && typeof action === "function"

    implicitWidth: column.implicitWidth + 64
    implicitHeight: column.implicitHeight + 64

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(implicitWidth, emptyState.width - 64)
        spacing: 10

        SymbolIcon {
            objectName: "emptyStateIcon"
            symbolName: emptyState.symbolName
            color: Theme.secondaryText
            size: 36
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "emptyStateTitle"
            textFormat: Text.PlainText
            text: emptyState.title
            font: Theme.headline
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: Math.max(0, emptyState.width - 64)
        }
        Label {
            objectName: "emptyStateMessage"
            textFormat: Text.PlainText
            text: emptyState.message
            font: Theme.callout
            color: Theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: Math.min(380, Math.max(0, emptyState.width - 64))
        }
        ProminentButton {
            objectName: "emptyStateAction"
            visible: emptyState.hasAction
            text: emptyState.actionTitle
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            onClicked: emptyState.action()
        }
    }
}
