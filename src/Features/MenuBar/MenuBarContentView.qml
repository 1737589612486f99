import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// The tray panel's content: the free space and the storage level, three summary figures, and the
// everyday commands. Nothing is ever disabled; every figure comes from the model and every command
// goes to it or to the desktop.
Pane {
    id: content
    padding: 12
    implicitWidth: 300

    readonly property MenuBarFigures figures: MenuBarFigures { model: AppModel }

    // Closes the panel's window after a command that leaves it.
    signal actionTaken()

    // Ctrl+Q, not the platform's quit key: some key schemes (the offscreen one) have none.
    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: content.quit()
    }

    // Before a command has the focus (the panel just opened), Down reaches the first and Up the
    // last; from there Tab and the arrows go through them.
    Keys.onDownPressed: scanAction.forceActiveFocus(Qt.TabFocusReason)
    Keys.onUpPressed: quitAction.forceActiveFocus(Qt.BacktabFocusReason)

    function quit() {
        DesktopServices.quit()
    }

    function openMainWindow() {
        DesktopServices.showMainWindow()
        content.actionTaken()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true
            RowLayout {
                Layout.fillWidth: true
                Label {
                    objectName: "panelFree"
                    textFormat: Text.PlainText
                    text: content.figures.freeText
                    font: Theme.monospacedDigits(Theme.title2Semibold)
                    Layout.fillWidth: true
                }
                StatusBadge {
                    objectName: "panelLevel"
                    title: Format.storageLevelTitle(AppModel.storageLevel)
                    symbolName: Format.storageLevelSymbol(AppModel.storageLevel)
                    tint: Theme.storageLevelTint(AppModel.storageLevel)
                }
            }
            Label {
                objectName: "panelCapacity"
                textFormat: Text.PlainText
                text: content.figures.capacityLine
                font: Theme.callout
                color: Theme.secondaryText
            }
        }

        Rectangle { color: Theme.separator; Layout.fillWidth: true; Layout.preferredHeight: 1 }

        ColumnLayout {
            objectName: "panelSummary"
            spacing: 4
            Layout.fillWidth: true
            DetailRow {
                objectName: "panelReclaimable"
                label: "Looks reclaimable"
                Layout.fillWidth: true
                Label { text: content.figures.reclaimableText; font: Theme.monospacedDigits(Theme.callout); textFormat: Text.PlainText }
            }
            DetailRow {
                objectName: "panelAttention"
                label: "Need attention"
                Layout.fillWidth: true
                Label { text: content.figures.attentionText; font: Theme.monospacedDigits(Theme.callout); textFormat: Text.PlainText }
            }
            DetailRow {
                objectName: "panelLargestFolder"
                visible: content.figures.showsLargestFolder
                label: content.figures.largestFolderName
                Layout.fillWidth: true
                Label { text: content.figures.largestFolderSize; font: Theme.monospacedDigits(Theme.callout); textFormat: Text.PlainText }
            }
        }

        Rectangle { color: Theme.separator; Layout.fillWidth: true; Layout.preferredHeight: 1 }

        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            PanelAction {
                id: scanAction
                objectName: "panelScan"
                text: "Scan now"
                symbolName: "arrow.clockwise"
                Layout.fillWidth: true
                onClicked: content.figures.scanNow()
            }
            PanelAction {
                objectName: "panelReview"
                text: "Review cleanup"
                symbolName: "checklist"
                Layout.fillWidth: true
                onClicked: content.openMainWindow()
            }
            PanelAction {
                objectName: "panelOpen"
                text: "Open Tallowmere"
                symbolName: "macwindow"
                Layout.fillWidth: true
                onClicked: content.openMainWindow()
            }
            PanelAction {
                objectName: "panelUpdates"
                visible: AppModel.updates.canCheckForUpdates
                text: "Check for updates…"
                symbolName: "arrow.down.circle"
                Layout.fillWidth: true
                onClicked: AppModel.updates.checkForUpdates()
            }
            PanelAction {
                objectName: "panelMonitoring"
                text: AppModel.isMonitoring ? "Pause monitoring" : "Resume monitoring"
                symbolName: AppModel.isMonitoring ? "pause.circle" : "play.circle"
                Layout.fillWidth: true
                onClicked: AppModel.toggleMonitoring()
            }
        }

        Rectangle { color: Theme.separator; Layout.fillWidth: true; Layout.preferredHeight: 1 }

        PanelAction {
            id: quitAction
            objectName: "panelQuit"
            text: "Quit Tallowmere"
            symbolName: "power"
            Layout.fillWidth: true
            onClicked: content.quit()
        }
        Label {
            objectName: "panelQuitPending"
            textFormat: Text.PlainText
            visible: AppModel.isQuitPending
            text: "Tallowmere quits when the cleanup finishes."
            font: Theme.caption
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
