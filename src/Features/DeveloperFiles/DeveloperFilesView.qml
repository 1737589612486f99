import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// The rebuildable build output the model last found beneath the watched folders. The user selects
// any number of rows and moves them to the Trash after a confirmation; nothing is deleted outright.
// Discovery starts only from the Scan buttons; until one has ended, the empty list says that
// nothing was looked for yet.
Item {
    id: screen
    // The identifiers (paths) of the selected rows.
    property var selected: []
    // The row a shift-click extends the selection from.
    property int anchorRow: -1
    // "noFolders", "list" or "empty".
    readonly property string contentState: AppModel.watchedFolders.count === 0 ? "noFolders"
        : AppModel.developerCandidates.count > 0 ? "list" : "empty"

    function scan() {
        AppModel.refreshDeveloperCandidates()
    }

    function isSelected(id) {
        return screen.selected.indexOf(id) >= 0
    }

    // A click selects the row alone; with Control it toggles the row; with Shift it selects from
    // the last clicked row to this one. The keys do the same from the current row.
    function choose(row, id, modifiers) {
        if ((modifiers & Qt.ShiftModifier) && screen.anchorRow >= 0) {
            const ids = []
            const first = Math.min(screen.anchorRow, row)
            const last = Math.min(Math.max(screen.anchorRow, row), AppModel.developerCandidates.count - 1)
            for (let index = first; index <= last; ++index)
                ids.push(AppModel.developerCandidates.idAt(index))
            screen.selected = ids
            return
        }
        if (modifiers & Qt.ControlModifier) {
            screen.selected = screen.isSelected(id) ? screen.selected.filter(other => other !== id)
                                                   : screen.selected.concat([id])
        } else {
            screen.selected = [id]
        }
        screen.anchorRow = row
    }

    // The current row moved by a key: alone it selects that row, with Shift it extends the
    // selection from the anchor, with Control it leaves the selection as it is.
    function keyMoved(row, modifiers) {
        if (modifiers & Qt.ShiftModifier)
            screen.choose(row, AppModel.developerCandidates.idAt(row), Qt.ShiftModifier)
        else if (!(modifiers & Qt.ControlModifier))
            screen.choose(row, AppModel.developerCandidates.idAt(row), Qt.NoModifier)
    }

    function selectAll() {
        const ids = []
        for (let index = 0; index < AppModel.developerCandidates.count; ++index)
            ids.push(AppModel.developerCandidates.idAt(index))
        screen.selected = ids
    }

    // A new list (a scan, a move to the Trash) puts other rows where the anchor was, and may no
    // longer hold a selected row: the anchor is forgotten and only listed rows stay selected.
    function forgetUnlisted() {
        screen.anchorRow = -1
        screen.selected = screen.selected.filter(id => AppModel.developerCandidates.rowOf("id", id) >= 0)
    }

    Connections {
        target: AppModel.developerCandidates
        function onModelReset() { screen.forgetUnlisted() }
    }
    Connections {
        target: AppModel
        function onCandidatesRemoved() {
            screen.selected = []
            screen.anchorRow = -1
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "toolbar"
            spacing: 10
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 8

            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "scanButton"
                text: "Scan"
                icon.name: Icons.name("arrow.clockwise")
                enabled: !AppModel.isScanningDeveloperFiles
                onClicked: screen.scan()
            }
            Button {
                objectName: "moveToTrashButton"
                text: "Move to Trash"
                icon.name: Icons.name("trash")
                enabled: screen.selected.length > 0
                onClicked: confirmation.open()
            }
        }
        Rectangle {
            color: Theme.separator
            Layout.fillWidth: true
            Layout.preferredHeight: 1
        }

        EmptyStateView {
            objectName: "noFoldersState"
            visible: screen.contentState === "noFolders"
            title: "Nothing to look through yet"
            message: "Add a watched folder and " + Format.productName + " will list rebuildable build output it recognises."
            symbolName: "hammer"
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        EmptyStateView {
            objectName: "emptyState"
            visible: screen.contentState === "empty"
            title: AppModel.isScanningDeveloperFiles ? "Looking for build output…"
                 : AppModel.hasDiscoveredDeveloperFiles ? "No recognised build output" : "Not scanned yet"
            message: Format.productName + " only offers directories it recognises, such as node_modules, target or __pycache__. Unknown folders are never listed here."
            symbolName: "hammer"
            actionTitle: AppModel.isScanningDeveloperFiles ? "" : "Scan"
            action: AppModel.isScanningDeveloperFiles ? null : function() { screen.scan() }
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        KeyboardListView {
            id: list
            objectName: "candidateList"
            visible: screen.contentState === "list"
            model: screen.contentState === "list" ? AppModel.developerCandidates : null
            multipleSelection: true
            onRowChosen: (index, modifiers) => screen.keyMoved(index, modifiers)
            onToggleRequested: index => screen.choose(index, AppModel.developerCandidates.idAt(index), Qt.ControlModifier)
            onSelectAllRequested: screen.selectAll()
            Accessible.name: "Build output"
            clip: true
            spacing: 6
            topMargin: 6
            reuseItems: false
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Layout.fillWidth: true
            Layout.fillHeight: true

            delegate: Item {
                id: listRow
                required property int index
                required property string id
                required property string title
                required property string sizeText
                required property string folderPath
                required property string whatItIs
                required property string rebuiltByLine
                required property var removalError
                required property string accessibilityLabel
                readonly property bool isSelected: screen.isSelected(id)

                objectName: "candidate_" + index
                width: ListView.view.width
                implicitHeight: row.implicitHeight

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
                    onClicked: mouse => {
                        screen.choose(listRow.index, listRow.id, mouse.modifiers)
                        list.currentIndex = listRow.index
                        list.forceActiveFocus()
                    }
                }
                DeveloperFileRow {
                    id: row
                    objectName: "candidateRow"
                    x: 14
                    width: parent.width - 28
                    title: listRow.title
                    sizeText: listRow.sizeText
                    folderPath: listRow.folderPath
                    whatItIs: listRow.whatItIs
                    rebuiltByLine: listRow.rebuiltByLine
                    removalError: listRow.removalError === null ? "" : listRow.removalError
                    accessibilityLabel: listRow.accessibilityLabel
                    Accessible.selected: listRow.isSelected
                    // The row the keys made current, selected or not (Ctrl+arrows), is the one a
                    // screen reader reads as focused.
                    Accessible.focusable: true
                    Accessible.focused: list.activeFocus && list.currentIndex === listRow.index
                    // Pressed, as clicked, it is selected alone; toggled, it joins or leaves the selection.
                    Accessible.onPressAction: screen.choose(listRow.index, listRow.id, Qt.NoModifier)
                    Accessible.onToggleAction: screen.choose(listRow.index, listRow.id, Qt.ControlModifier)
                }
            }
        }
    }

    Dialog {
        id: confirmation
        objectName: "confirmation"
        readonly property int count: screen.selected.length
        title: "Move " + count + (count === 1 ? " item" : " items") + " to the Trash?"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 440
        modal: true
        closePolicy: Popup.CloseOnEscape
        // From the keyboard: Cancel has the focus first, given as Tab gives it so that its ring
        // shows, Tab reaches "Move to Trash", Space or Return presses the focused button and
        // Escape cancels; the list has the focus again after.
        focus: true
        onOpened: cancelMoveButton.forceActiveFocus(Qt.TabFocusReason)
        onClosed: {
            if (list.visible)
                list.forceActiveFocus()
        }

        Label {
            objectName: "confirmationMessage"
            textFormat: Text.PlainText
            width: parent.width
            text: "These are build products, not source. They stay in the Trash until you empty it, and the listed command rebuilds them."
            wrapMode: Text.Wrap
        }

        footer: DialogButtonBox {
            Button {
                id: confirmMoveButton
                objectName: "confirmMoveButton"
                text: "Move to Trash"
                palette.buttonText: Theme.red
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    const chosen = screen.selected
                    confirmation.close()
                    AppModel.removeCandidates(chosen)
                }
            }
            Button {
                id: cancelMoveButton
                objectName: "cancelMoveButton"
                text: "Cancel"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: confirmation.close()
            }
        }
    }
}
