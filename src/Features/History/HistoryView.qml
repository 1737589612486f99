import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// Every cleanup receipt, newest first, beside the chosen one in full. Issues no model command: its
// two actions go to the desktop (the clipboard and the file manager).
Item {
    id: screen
    readonly property alias receiptSelection: selectionModel

    CleanupReceiptSelection {
        id: selectionModel
        source: AppModel.receipts
    }

    EmptyStateView {
        objectName: "noReceiptsState"
        anchors.fill: parent
        visible: AppModel.receipts.count === 0
        title: "No cleanups yet"
        message: "Every attempt — successful, failed, or cancelled — is recorded here with where your work went."
        symbolName: "clock.arrow.circlepath"
    }

    SplitView {
        id: split
        objectName: "split"
        anchors.fill: parent
        visible: AppModel.receipts.count > 0
        orientation: Qt.Horizontal

        KeyboardListView {
            id: list
            objectName: "receiptList"
            // Only while shown: a hidden list would still build rows.
            model: AppModel.receipts.count > 0 ? AppModel.receipts : null
            keyRole: "receiptID"
            selectedKey: selectionModel.selection
            onKeyChosen: key => selectionModel.selection = key
            Accessible.name: "Cleanups"
            clip: true
            reuseItems: false
            boundsBehavior: Flickable.StopAtBounds
            topMargin: 6
            bottomMargin: 6
            ScrollBar.vertical: ScrollBar {}
            SplitView.minimumWidth: 300
            // The detail keeps its least width beside it: the split never takes width from this
            // list to give the detail its least, which would then reach past the window's edge.
            SplitView.preferredWidth: Math.max(300, Math.min(360, split.width - detailColumn.SplitView.minimumWidth - 8))
            SplitView.maximumWidth: Math.max(300, split.width - detailColumn.SplitView.minimumWidth - 8)

            delegate: Item {
                id: listRow
                required property string receiptID
                required property string repositoryName
                required property string reclaimedText
                required property string outcomeTitle
                required property string outcomeSymbol
                required property string dateText
                readonly property bool isSelected: receiptID === selectionModel.selection

                objectName: "receipt:" + receiptID
                width: ListView.view.width
                implicitHeight: receiptRow.implicitHeight + 8

                Rectangle {
                    anchors.fill: parent
                    anchors.leftMargin: 6
                    anchors.rightMargin: 6
                    radius: 6
                    visible: listRow.isSelected
                    color: Theme.faded(Theme.accent, 0.18)
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        selectionModel.selection = listRow.receiptID
                        list.forceActiveFocus()
                    }
                }
                CleanupReceiptRow {
                    id: receiptRow
                    x: 14
                    width: parent.width - 28
                    anchors.verticalCenter: parent.verticalCenter
                    repositoryName: listRow.repositoryName
                    reclaimedText: listRow.reclaimedText
                    outcomeTitle: listRow.outcomeTitle
                    outcomeSymbol: listRow.outcomeSymbol
                    dateText: listRow.dateText
                    Accessible.selected: listRow.isSelected
                    Accessible.onPressAction: selectionModel.selection = listRow.receiptID
                }
            }
        }

        Item {
            id: detailColumn
            objectName: "detailColumn"
            // Narrower in a small window, so the list keeps the width its rows need and the
            // detail stays inside the window (the split gives the filling item at least its least
            // width, past its own edge).
            SplitView.minimumWidth: Math.max(0, Math.min(320, split.width - list.SplitView.minimumWidth - 8))
            SplitView.fillWidth: true

            Loader {
                objectName: "detailLoader"
                anchors.fill: parent
                active: selectionModel.hasSelected
                sourceComponent: CleanupReceiptDetailView {
                    detail: selectionModel.selected
                }
            }
            EmptyStateView {
                objectName: "noSelectionState"
                anchors.fill: parent
                visible: !selectionModel.hasSelected
                title: "Select a cleanup"
                message: "Receipts record the recovery branch, commit, pull request, and anything archived."
                symbolName: "doc.text"
            }
        }
    }
}
