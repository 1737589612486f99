import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// Tries out the program's notifications by hand: whether they are allowed, how many are shown
// and scheduled, a sample of each kind sent at once or after a delay with a live countdown, and
// two behaviour checks. The state lives in the controller and starts afresh with each lab.
ScrollView {
    id: screen
    // The lab's state and commands; exposed for tests.
    readonly property alias lab: lab

    contentWidth: availableWidth

    NotificationLabController {
        id: lab
        model: AppModel
    }

    Component.onCompleted: lab.appear()

    // Redraws the countdown row; the controller ends the countdown when it is due.
    Timer {
        objectName: "countdownTimer"
        interval: 200
        repeat: true
        running: lab.counting
        triggeredOnStart: true
        onTriggered: lab.tick()
    }

    // A titled group of rows on a rounded background.
    component LabSection: ColumnLayout {
        id: group
        property string title
        default property alias rows: content.data

        spacing: 6
        Layout.fillWidth: true

        Label {
            textFormat: Text.PlainText
            text: group.title
            font: Theme.headline
            visible: group.title.length > 0
            Layout.leftMargin: 4
        }
        Rectangle {
            color: Theme.secondaryBackground
            radius: 8
            border.color: Theme.separator
            implicitHeight: content.implicitHeight + 24
            Layout.fillWidth: true

            ColumnLayout {
                id: content
                x: 14
                y: 12
                width: parent.width - 28
                spacing: 10
            }
        }
    }

    component Note: Label {
        textFormat: Text.PlainText
        font: Theme.caption
        color: Theme.secondaryText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }

    component CountRow: DetailRow {
        property alias valueText: valueLabel.text
        Layout.fillWidth: true
        Label {
            id: valueLabel
            objectName: "value"
            textFormat: Text.PlainText
            font: Theme.monospacedDigits(Theme.callout)
            color: Theme.secondaryText
        }
    }

    // A sample of one kind: what it is for, the button that sends it, what it would say and its buttons.
    component PreviewRow: ColumnLayout {
        id: previewRow
        required property var modelData
        signal send(string kind, string label)

        objectName: "preview_" + modelData.kind
        spacing: 4
        Layout.fillWidth: true
        Layout.topMargin: 2
        Layout.bottomMargin: 2

        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Label {
                    objectName: "previewTitle"
                    textFormat: Text.PlainText
                    text: previewRow.modelData.title
                    font: Theme.body
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "previewDetail"
                    textFormat: Text.PlainText
                    text: previewRow.modelData.detail
                    font: Theme.caption
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            Button {
                objectName: "sendButton"
                text: "Send"
                onClicked: previewRow.send(previewRow.modelData.kind, previewRow.modelData.title)
            }
        }
        Label {
            objectName: "previewSample"
            textFormat: Text.PlainText
            text: previewRow.modelData.sample
            font: Theme.caption
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Label {
            objectName: "previewActions"
            textFormat: Text.PlainText
            text: previewRow.modelData.actions
            font: Theme.caption2
            color: Theme.tertiaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    ColumnLayout {
        width: screen.availableWidth - 40
        x: 20
        y: 12
        spacing: 18

        LabSection {
            objectName: "permissionSection"
            title: "Permission"

            CountRow {
                objectName: "statusRow"
                label: "Status"
                valueText: lab.statusText
            }
            CountRow {
                objectName: "deliveredRow"
                label: "Open on the desktop"
                valueText: String(lab.deliveredCount)
            }
            CountRow {
                objectName: "pendingRow"
                label: "Scheduled"
                valueText: String(lab.pendingCount)
            }
            RowLayout {
                objectName: "blockedNotice"
                visible: lab.authorizationDenied
                spacing: 6
                Layout.fillWidth: true
                SymbolIcon {
                    symbolName: "exclamationmark.triangle"
                    color: Theme.orange
                    Layout.alignment: Qt.AlignTop
                }
                Label {
                    objectName: "blockedNoticeText"
                    textFormat: Text.PlainText
                    text: "No notification server answers on the session bus, so Tallowmere's notifications are off. Start your desktop's notification server (or a daemon such as dunst), then refresh the status."
                    font: Theme.callout
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            Note {
                text: "Banners appear even while Tallowmere is frontmost, and each one carries its category's actions."
            }
            RowLayout {
                spacing: 8
                Button {
                    objectName: "requestPermissionButton"
                    text: "Request permission"
                    onClicked: lab.requestPermission()
                }
                Button {
                    objectName: "refreshStatusButton"
                    text: "Refresh status"
                    onClicked: lab.refreshStatus()
                }
                Button {
                    objectName: "clearDeliveredButton"
                    text: "Clear delivered"
                    onClicked: lab.clearDelivered()
                }
            }
            RowLayout {
                objectName: "refusedNotice"
                visible: AppModel.notificationAuthorizationDenied
                spacing: 6
                Layout.fillWidth: true
                SymbolIcon {
                    symbolName: "bell.slash"
                    color: Theme.secondaryText
                    Layout.alignment: Qt.AlignTop
                }
                Label {
                    objectName: "refusedNoticeText"
                    textFormat: Text.PlainText
                    text: "Delivery was refused: no notification server answered. Start one, or turn notifications on in your desktop's notification settings."
                    font: Theme.callout
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }

        LabSection {
            objectName: "timingSection"
            title: "Delivery timing"

            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                Label {
                    textFormat: Text.PlainText
                    text: "Send after"
                    font: Theme.callout
                }
                Item { Layout.fillWidth: true }
                ComboBox {
                    id: delayPicker
                    objectName: "delayPicker"
                    Accessible.name: "Send after"
                    model: lab.delayChoices
                    textRole: "title"
                    currentIndex: lab.delayChoices.findIndex(choice => choice.seconds === lab.delaySeconds)
                    onActivated: index => lab.delaySeconds = lab.delayChoices[index].seconds
                    Layout.preferredWidth: 160
                }
            }
            Note {
                objectName: "delayNote"
                text: "Tallowmere holds a delayed notification and hands it to the desktop's notification server when it is due, so it still arrives after you minimise or hide the window; it is dropped if Tallowmere quits first. Useful for seeing the banner exactly as it appears in normal use."
            }
            RowLayout {
                objectName: "countdownRow"
                visible: lab.counting
                spacing: 10
                Layout.fillWidth: true
                ProgressBar {
                    objectName: "countdownProgress"
                    from: 0
                    to: 1
                    value: lab.countdownProgress
                    Layout.preferredWidth: 160
                    Layout.alignment: Qt.AlignVCenter
                }
                Label {
                    objectName: "countdownText"
                    textFormat: Text.PlainText
                    text: lab.countdownText
                    font: Theme.monospacedDigits(Theme.callout)
                    Layout.alignment: Qt.AlignVCenter
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "cancelCountdownButton"
                    text: "Cancel"
                    onClicked: lab.cancelCountdown()
                }
            }
            Note {
                objectName: "countdownNote"
                visible: lab.counting
                text: "Minimise or click another app now \u2014 the banner appears over whatever is in front."
            }
        }

        Repeater {
            model: ["Storage", "Watched folders", "Cleanup"]
            delegate: LabSection {
                id: kindSection
                required property string modelData
                objectName: "section_" + modelData
                title: modelData

                Repeater {
                    model: lab.previews.filter(row => row.section === kindSection.modelData)
                    delegate: PreviewRow {
                        onSend: (kind, label) => lab.send(kind, label)
                    }
                }
            }
        }

        LabSection {
            objectName: "checksSection"
            title: "Behaviour checks"

            Button {
                objectName: "sendAllSixButton"
                text: "Send all six, two seconds apart"
                onClicked: lab.sendAllSix()
            }
            Button {
                objectName: "sendTwiceButton"
                text: "Send the same incident twice"
                onClicked: lab.sendSameIncidentTwice()
            }
            Label {
                textFormat: Text.PlainText
                text: "Real incidents are deduplicated before they reach this layer: the tracker only escalates, and only once per level until free space recovers."
                font: Theme.callout
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        LabSection {
            objectName: "lastActionSection"
            visible: lab.lastAction.length > 0

            Label {
                objectName: "lastAction"
                textFormat: Text.PlainText
                text: lab.lastAction
                font: Theme.callout
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        Item { Layout.preferredHeight: 8 }
    }
}
