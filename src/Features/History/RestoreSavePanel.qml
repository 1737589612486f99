import QtQuick
import QtQuick.Dialogs
import Tallowmere

// The save panel of a restore: a file dialog in save mode that starts in the home folder with the
// proposed name and may create folders. The Recovery Vault screen only speaks to it through
// ask(), chosen and cancelled, so a test can stand in for it without a dialog.
Item {
    id: panel
    // The local path the user chose.
    signal chosen(string path)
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
        onAccepted: {
            const path = Format.localPath(selectedFile)
            if (path.length > 0)
                panel.chosen(path)
            else
                panel.cancelled()
        }
        onRejected: panel.cancelled()
    }
}
