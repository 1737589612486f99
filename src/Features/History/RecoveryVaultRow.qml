import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// One Recovery Vault entry: the file and its size, where it came from and when, why it was kept,
// and what can be done with it. Read as a list item named by its main facts, with its buttons.
// An item rather than a control: a control reports its own accessible role, not the one set here.
Item {
    id: row
    required property string relativePath
    required property string sizeText
    required property string archivedText
    required property string reason
    required property string expiresText

    signal reveal()
    signal restore()
    signal deletePermanently()

    property real topPadding: 3
    property real bottomPadding: 3
    implicitWidth: content.implicitWidth
    implicitHeight: content.implicitHeight + topPadding + bottomPadding
    baselineOffset: topPadding + content.baselineOffset
    Accessible.role: Accessible.ListItem
    Accessible.name: [relativePath, sizeText, archivedText].concat(expiresText.length > 0 ? [expiresText] : [])
        .join(", ")
    Accessible.description: reason

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.topMargin: row.topPadding
        anchors.bottomMargin: row.bottomPadding
        spacing: 4

        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Label {
                objectName: "rowPath"
                textFormat: Text.PlainText
                text: row.relativePath
                font: Theme.monospacedDigits(Theme.body)
                elide: Text.ElideMiddle
                Layout.fillWidth: true
                Accessible.ignored: true
            }
            Label {
                objectName: "rowSize"
                textFormat: Text.PlainText
                text: row.sizeText
                font: Theme.monospacedDigits(Theme.body)
                Accessible.ignored: true
            }
        }
        Label {
            objectName: "rowArchived"
            textFormat: Text.PlainText
            text: row.archivedText
            font: Theme.caption
            color: Theme.secondaryText
            elide: Text.ElideRight
            Layout.fillWidth: true
            Accessible.ignored: true
        }
        Label {
            objectName: "rowReason"
            textFormat: Text.PlainText
            text: row.reason
            font: Theme.caption
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Accessible.ignored: true
        }
        RowLayout {
            objectName: "rowActions"
            spacing: 12
            Layout.fillWidth: true
            LinkStyleButton {
                objectName: "revealButton"
                text: "Show in Files"
                onClicked: row.reveal()
            }
            LinkStyleButton {
                objectName: "restoreButton"
                text: "Restore…"
                onClicked: row.restore()
            }
            LinkStyleButton {
                objectName: "deleteButton"
                text: "Delete permanently"
                onClicked: row.deletePermanently()
            }
            Item {
                objectName: "expirySpacer"
                visible: row.expiresText.length > 0
                Layout.fillWidth: true
            }
            Label {
                objectName: "rowExpires"
                textFormat: Text.PlainText
                visible: row.expiresText.length > 0
                text: row.expiresText
                font: Theme.caption
                color: Theme.secondaryText
                Accessible.ignored: true
            }
        }
    }
}
