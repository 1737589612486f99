import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Tallowmere

// The save panel of a restore: a file dialog in save mode that starts in the home folder with the
// proposed name and may create folders. The Recovery Vault screen only speaks to it through
// ask(), chosen and cancelled, so a test can stand in for it without a dialog.
Item {
    id: panel
    // The dialog was confirmed: the local path the user chose (a full path typed as the name is
    // that path), empty when the dialog's answer names no local file (the restore then says so
    // rather than ending silently).
    signal chosen(string path)
    // The dialog was dismissed.
    signal cancelled()

    function ask(proposedName) {
        dialog.selectedFile = Format.homeFileUrl(proposedName)
        dialog.open()
        panel.followNameField()
        if (!nameField.target)
            Qt.callLater(panel.followNameField)
    }

    function followNameField() {
        nameField.target = panel.namedItem(panel.Overlay.overlay, "fileNameTextField")
    }

    // The first item named `name` at or beneath `item`, or null.
    function namedItem(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = panel.namedItem(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    FileDialog {
        id: dialog
        objectName: "restoreFileDialog"
        title: "Restore"
        fileMode: FileDialog.SaveFile
        acceptLabel: "Restore"
        onAccepted: panel.chosen(Format.savedFilePath(selectedFile, currentFolder))
        onRejected: panel.cancelled()
    }

    // Qt's own dialog (drawn in the window where the desktop offers none) leaves Return in its
    // name field to the field; Return accepts it as in every file dialog, through its own accept
    // button once the dialog has taken the typed name.
    Connections {
        id: nameField
        target: null
        function onAccepted() {
            Qt.callLater(() => {
                const accept = dialog.visible ? panel.acceptButton(panel.Overlay.overlay) : null
                if (accept)
                    accept.clicked()
            })
        }
    }

    // The enabled button labelled as the dialog's accept button, at or beneath `item`, or null.
    function acceptButton(item) {
        if (!item)
            return null
        if (item.text === dialog.acceptLabel && typeof item.clicked === "function" && item.enabled && item.visible)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = panel.acceptButton(item.children[i])
            if (found)
                return found
        }
        return null
    }
}
