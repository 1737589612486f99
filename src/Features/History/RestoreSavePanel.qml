import QtQuick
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
}
