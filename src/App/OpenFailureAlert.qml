import QtQuick
import QtQuick.Controls
import Tallowmere

// Says so when nothing could show or open what was asked for (no file manager, no terminal),
// naming what was tried; the desktop services report it.
Dialog {
    id: alert
    property string message

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(460, parent ? parent.width - 40 : 460)
    modal: true
    standardButtons: Dialog.Ok
    onOpened: standardButton(Dialog.Ok).forceActiveFocus(Qt.TabFocusReason)

    // The title can name a file: drawn as plain text, unlike the style's own title.
    header: Label {
        objectName: "openFailureTitle"
        textFormat: Text.PlainText
        text: alert.title
        visible: text.length > 0
        elide: Text.ElideRight
        font.bold: true
        padding: 12
        bottomPadding: 0
    }

    Connections {
        target: DesktopServices
        function onOpenFailed(title, message) {
            alert.title = title
            alert.message = message
            // A notification's "Open folder" can fail while the window is closed.
            DesktopServices.showMainWindow()
            alert.open()
        }
    }

    Label {
        objectName: "openFailureMessage"
        textFormat: Text.PlainText
        width: parent.width
        text: alert.message
        wrapMode: Text.Wrap
    }
}
