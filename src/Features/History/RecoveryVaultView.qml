import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// What cleanups copied into the Recovery Vault: each stored file can be revealed, restored to a
// place the user chooses, or deleted for good after a confirmation. Restores and deletions go
// through the model; a restore's outcome is shown in an alert.
Item {
    id: screen
    // What a restore asks for the destination: ask(proposedName), then chosen(path) or cancelled().
    property QtObject savePanel: defaultSavePanel
    // {entryID, relativePath} of the entry whose deletion awaits confirmation, or null. The
    // deletion alert is open exactly while it is set.
    property var pendingDeletion: null
    // {entryID, relativePath} of the entry the save panel is asked for, or null.
    property var pendingRestore: null
    // Restores under way by upper-case entry identifier: {relativePath, path}.
    property var restoresUnderWay: ({})

    function askToRestore(entryID, relativePath, fileName) {
        pendingRestore = { entryID: entryID, relativePath: relativePath }
        savePanel.ask(fileName)
    }

    onPendingDeletionChanged: {
        if (pendingDeletion !== null)
            deletionAlert.open()
        else
            deletionAlert.close()
    }

    EmptyStateView {
        objectName: "emptyVaultState"
        anchors.fill: parent
        visible: AppModel.vaultEntries.count === 0
        title: "The Recovery Vault is empty"
        message: "Local-only files that must not be pushed are copied here before a worktree is removed."
        symbolName: "archivebox"
    }

    ListView {
        id: list
        objectName: "vaultList"
        anchors.fill: parent
        Accessible.role: Accessible.List
        Accessible.name: "Recovery Vault"
        visible: AppModel.vaultEntries.count > 0
        // Only while shown: a hidden list would still build rows.
        model: AppModel.vaultEntries.count > 0 ? AppModel.vaultEntries : null
        clip: true
        reuseItems: false
        boundsBehavior: Flickable.StopAtBounds
        topMargin: 8
        bottomMargin: 8
        spacing: 2
        ScrollBar.vertical: ScrollBar {}

        delegate: Item {
            id: entry
            required property int index
            required property string entryID
            required property string relativePath
            required property string fileName
            required property string storedPath
            required property string sizeText
            required property string archivedText
            required property string reason
            required property string expiresText

            objectName: "entry:" + entryID
            width: ListView.view.width
            implicitHeight: entryRow.implicitHeight + 12

            RecoveryVaultRow {
                id: entryRow
                x: 20
                width: parent.width - 40
                y: 6
                relativePath: entry.relativePath
                sizeText: entry.sizeText
                archivedText: entry.archivedText
                reason: entry.reason
                expiresText: entry.expiresText
                onReveal: DesktopServices.reveal([entry.storedPath])
                onRestore: screen.askToRestore(entry.entryID, entry.relativePath, entry.fileName)
                onDeletePermanently: screen.pendingDeletion = { entryID: entry.entryID, relativePath: entry.relativePath }
            }
            Rectangle {
                visible: entry.index < AppModel.vaultEntries.count - 1
                anchors.bottom: parent.bottom
                x: 20
                width: parent.width - 40
                height: 1
                color: Theme.separator
            }
        }
    }

    RestoreSavePanel {
        id: defaultSavePanel
    }

    Connections {
        target: screen.savePanel
        ignoreUnknownSignals: true
        function onChosen(path) {
            const restore = screen.pendingRestore
            screen.pendingRestore = null
            if (restore === null)
                return
            screen.restoresUnderWay[restore.entryID.toUpperCase()] = { relativePath: restore.relativePath, path: path }
            AppModel.restoreVaultEntry(restore.entryID, path)
        }
        function onCancelled() {
            screen.pendingRestore = null
        }
    }

    Connections {
        target: AppModel
        function onVaultRestoreFinished(entryID, error, restored) {
            const key = entryID.toUpperCase()
            const restore = screen.restoresUnderWay[key]
            if (restore === undefined)
                return
            delete screen.restoresUnderWay[key]
            if (error.length > 0) {
                restoreAlert.title = "The file was not restored"
                restoreAlert.message = error
            } else {
                restoreAlert.title = "File restored"
                // What was made where: a copy, or a link and where it leads.
                restoreAlert.message = restored
            }
            restoreAlert.open()
        }
    }

    Dialog {
        id: deletionAlert
        objectName: "deletionAlert"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(420, screen.width - 40)
        modal: true
        title: "Delete this file permanently?"
        closePolicy: Popup.CloseOnEscape
        // From the keyboard: Cancel has the focus first, given as Tab gives it so that its ring
        // shows, Tab reaches "Delete"; Return or Space presses the focused button.
        focus: true
        onOpened: cancelDeletionButton.forceActiveFocus(Qt.TabFocusReason)
        onClosed: screen.pendingDeletion = null

        Label {
            objectName: "deletionMessage"
            textFormat: Text.PlainText
            width: parent.width
            text: (screen.pendingDeletion !== null ? screen.pendingDeletion.relativePath : "")
                + " cannot be recovered afterwards. It exists nowhere else."
            wrapMode: Text.Wrap
        }

        footer: DialogButtonBox {
            Button {
                objectName: "confirmDeletionButton"
                text: "Delete"
                palette.buttonText: Theme.red
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    const doomed = screen.pendingDeletion
                    if (doomed !== null)
                        AppModel.removeVaultEntry(doomed.entryID)
                    screen.pendingDeletion = null
                }
            }
            Button {
                id: cancelDeletionButton
                objectName: "cancelDeletionButton"
                text: "Cancel"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }

    Dialog {
        id: restoreAlert
        objectName: "restoreAlert"
        property string message
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(460, screen.width - 40)
        modal: true
        standardButtons: Dialog.Ok
        // Return or Space closes it: OK has the focus, with its ring.
        focus: true
        onOpened: standardButton(Dialog.Ok).forceActiveFocus(Qt.TabFocusReason)

        Label {
            objectName: "restoreMessage"
            textFormat: Text.PlainText
            width: parent.width
            text: restoreAlert.message
            wrapMode: Text.Wrap
        }
    }
}
