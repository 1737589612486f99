import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// The tray panel's content. Placeholder until the panel is built: the storage level and the two
// commands that make the panel usable.
Pane {
    id: content
    padding: 14

    ColumnLayout {
        anchors.fill: parent
        spacing: 10
        StatusBadge {
            objectName: "panelLevel"
            title: Format.storageLevelTitle(AppModel.storageLevel)
            symbolName: Format.storageLevelSymbol(AppModel.storageLevel)
            tint: Theme.storageLevelTint(AppModel.storageLevel)
        }
        Label {
            text: AppModel.menuBarAccessibilityValue
            font: Theme.callout
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Item { Layout.fillHeight: true }
        Button {
            objectName: "panelOpen"
            text: "Open Tallowmere"
            icon.name: Icons.name("macwindow")
            flat: true
            onClicked: DesktopServices.showMainWindow()
        }
        Button {
            objectName: "panelQuit"
            text: "Quit Tallowmere"
            icon.name: Icons.name("power")
            flat: true
            onClicked: DesktopServices.quit()
        }
    }
}
