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
            SplitView.preferredWidth: 360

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
            objectName: "detailColumn"
            SplitView.minimumWidth: 320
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
