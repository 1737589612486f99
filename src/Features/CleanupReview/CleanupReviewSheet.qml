import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// The modal sheet through which the user checks, adjusts, starts and follows one preserve-and-clean
// of one worktree. Its state is the session's, made with the sheet and gone with it: closing the
// sheet drops the results while the model finishes a run. A click outside never closes it; Return
// is the phase's default button, Escape cancels only the review, and while the run goes on
// nothing closes it.
Popup {
    id: sheet
    required property worktree worktree
    readonly property alias session: session

    objectName: "reviewSheet"
    parent: Overlay.overlay
    anchors.centerIn: parent
    // Inside the smallest window too, where the review scrolls.
    width: parent ? Math.min(620, parent.width - 24) : 620
    height: parent ? Math.min(560, parent.height - 24) : 560
    modal: true
    padding: 0
    focus: true
    closePolicy: Popup.NoAutoClose
    onOpened: session.begin()

    CleanupReviewSession {
        id: session
        model: AppModel
        worktree: sheet.worktree
    }

    // The footer's default button for the phase, pressed by Return.
    function pressDefault() {
        switch (session.phase) {
        case "review":
            session.start()
            break
        case "checking":
        case "blocked":
        case "finished":
            sheet.close()
            break
        }
    }

    // The pane the phase shows, whose view scrolls; none while checking or blocked.
    function shownPane() {
        switch (session.phase) {
        case "review":
            return reviewLoader.item
        case "running":
            return progressPane
        case "finished":
            return receiptLoader.item
        }
        return null
    }

    // The arrows, Page Up and Page Down, Home and End scroll the shown pane where the focused
    // control has no use for them, so its texts past the last control (what disappears, the last
    // stages) are within reach of the keyboard too. Whether the key was taken.
    function scrollShownPane(key) {
        const pane = shownPane()
        const view = pane ? pane.contentItem : null
        if (!view || view.contentHeight === undefined)
            return false
        const step = 40
        const page = Math.max(step, view.height - step)
        const last = Math.max(0, view.contentHeight - view.height)
        let y = view.contentY
        switch (key) {
        case Qt.Key_Up:
            y -= step
            break
        case Qt.Key_Down:
            y += step
            break
        case Qt.Key_PageUp:
            y -= page
            break
        case Qt.Key_PageDown:
            y += page
            break
        case Qt.Key_Home:
            y = 0
            break
        case Qt.Key_End:
            y = last
            break
        default:
            return false
        }
        view.contentY = Math.min(Math.max(0, y), last)
        return true
    }

    contentItem: ColumnLayout {
        spacing: 0
        focus: true
        Keys.onPressed: event => {
            event.accepted = event.modifiers === Qt.NoModifier && sheet.scrollShownPane(event.key)
        }
        Keys.onReturnPressed: sheet.pressDefault()
        Keys.onEnterPressed: sheet.pressDefault()
        Keys.onEscapePressed: {
            if (session.phase === "review")
                sheet.close()
        }

        ColumnLayout {
            objectName: "header"
            spacing: 4
            Layout.fillWidth: true
            Layout.margins: 16
            Label {
                objectName: "sheetTitle"
                textFormat: Text.PlainText
                text: "Preserve & Clean"
                font: Theme.headline
                Accessible.role: Accessible.Heading
            }
            Label {
                objectName: "sheetSubtitle"
                textFormat: Text.PlainText
                text: sheet.worktree.repositoryName + " · " + sheet.worktree.displayBranch
                font: Theme.callout
                color: Theme.secondaryText
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        Rectangle {
            color: Theme.separator
            Layout.fillWidth: true
            Layout.preferredHeight: 1
        }

        Item {
            objectName: "content"
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                objectName: "checkingContent"
                visible: session.phase === "checking"
                anchors.centerIn: parent
                spacing: 8
                BusyIndicator {
                    running: parent.visible
                    Layout.alignment: Qt.AlignHCenter
                }
                Label {
                    objectName: "checkingText"
                    textFormat: Text.PlainText
                    text: session.checkingText
                    font: Theme.callout
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    Layout.maximumWidth: sheet.width - 40
                    Layout.alignment: Qt.AlignHCenter
                }
            }

            ColumnLayout {
                objectName: "blockedContent"
                visible: session.phase === "blocked"
                anchors.fill: parent
                anchors.margins: 20
                spacing: 10
                CleanupSymbolLabel {
                    text: "Nothing was changed"
                    font: Theme.headline
                    symbolName: "hand.raised"
                }
                Label {
                    objectName: "blockedMessage"
                    textFormat: Text.PlainText
                    text: session.blockedMessage
                    font: Theme.callout
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Item {
                    Layout.fillHeight: true
                }
            }

            Loader {
                id: reviewLoader
                objectName: "reviewLoader"
                anchors.fill: parent
                active: session.phase === "review"
                sourceComponent: CleanupReviewPane {
                    session: session
                }
            }

            CleanupProgressPane {
                id: progressPane
                visible: session.phase === "running"
                session: session
                anchors.fill: parent
            }

            Loader {
                id: receiptLoader
                objectName: "receiptLoader"
                anchors.fill: parent
                active: session.phase === "finished" && session.receipt !== null
                sourceComponent: CleanupReceiptPane {
                    session: session
                }
            }
        }

        Rectangle {
            color: Theme.separator
            Layout.fillWidth: true
            Layout.preferredHeight: 1
        }
        RowLayout {
            objectName: "footer"
            spacing: 8
            Layout.fillWidth: true
            Layout.margins: 16

            Button {
                objectName: "copySummaryButton"
                visible: session.phase === "finished" && session.receipt !== null
                text: "Copy recovery summary"
                onClicked: DesktopServices.copyText(session.receipt.recoverySummary)
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "cancelButton"
                visible: session.phase === "review"
                text: "Cancel"
                onClicked: sheet.close()
            }
            ProminentButton {
                objectName: "startButton"
                visible: session.phase === "review"
                enabled: session.canStart
                // "&&" shows one ampersand; a single one would mark a mnemonic.
                text: "Preserve && Clean"
                Accessible.name: "Preserve & Clean"
                onClicked: session.start()
            }
            Label {
                objectName: "runningCaution"
                textFormat: Text.PlainText
                visible: session.phase === "running"
                text: "Cancelling now could leave work half-preserved."
                font: Theme.caption
                color: Theme.secondaryText
            }
            ProminentButton {
                objectName: "closeButton"
                visible: session.phase === "checking" || session.phase === "blocked" || session.phase === "finished"
                text: "Close"
                onClicked: sheet.close()
            }
        }
    }
}
