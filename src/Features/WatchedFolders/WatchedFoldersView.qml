import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// The folders Tallowmere looks beneath: add several at once through the folder chooser, rescan
// them, remove the selected one. Each row shows the folder's size, its change, its level and its
// largest items from this run's scan.
Item {
    id: screen
    // The identifier of the selected folder, or empty. Kept after its folder is removed.
    property string selection: ""
    // The folder chooser's request this screen waits for, or 0.
    property int importRequest: 0
    readonly property bool isImporting: importRequest !== 0

    function addFolders() {
        screen.importRequest = FolderImporter.open()
    }

    function removeSelected() {
        if (screen.selection.length > 0 && AppModel.watchedFolders.contains(screen.selection))
            AppModel.removeWatchedFolder(screen.selection)
    }

    Connections {
        target: FolderImporter
        function onFoldersChosen(request, paths) {
            if (request !== screen.importRequest)
                return
            screen.importRequest = 0
            AppModel.importFolders(paths)
        }
        function onDismissed(request) {
            if (request === screen.importRequest)
                screen.importRequest = 0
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
                objectName: "addButton"
                text: "Add folder"
                icon.name: Icons.name("plus")
                onClicked: screen.addFolders()
            }
            Button {
                objectName: "rescanAllButton"
                text: "Rescan"
                icon.name: Icons.name("arrow.clockwise")
                enabled: AppModel.watchedFolders.count > 0
                onClicked: AppModel.scanAllFolders(true)
            }
            Button {
                objectName: "removeButton"
                text: "Remove"
                icon.name: Icons.name("minus")
                // Red only while it can be pressed: a red text would look enabled without a selection.
                icon.color: enabled ? Theme.red : Theme.tertiaryText
                palette.buttonText: enabled ? Theme.red : Theme.tertiaryText
                enabled: screen.selection.length > 0
                onClicked: screen.removeSelected()
            }
        }
        Rectangle {
            color: Theme.separator
            Layout.fillWidth: true
            Layout.preferredHeight: 1
        }

        EmptyStateView {
            objectName: "emptyState"
            visible: AppModel.watchedFolders.count === 0
            title: "Nothing is being watched"
            message: Format.productName + " only scans folders you add here. Point it at the directory that holds your repositories."
            symbolName: "folder.badge.plus"
            actionTitle: "Add folder…"
            action: function() { screen.addFolders() }
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        KeyboardListView {
            id: list
            objectName: "folderList"
            visible: AppModel.watchedFolders.count > 0
            model: AppModel.watchedFolders
            keyRole: "id"
            selectedKey: screen.selection
            onKeyChosen: key => screen.selection = key
            Accessible.name: "Watched folders"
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
                required property string id
                required property string displayName
                required property string path
                required property bool isScanning
                required property string rowSizeText
                required property string rowChangeText
                required property string level
                required property string scannedText
                required property var lastScanError
                required property var largestItems
                required property string accessibilityLabel
                readonly property bool isSelected: id === screen.selection

                objectName: "folder_" + displayName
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
                TapHandler {
                    onTapped: {
                        screen.selection = listRow.id
                        list.forceActiveFocus()
                    }
                }
                WatchedFolderRow {
                    id: row
                    x: 14
                    width: parent.width - 28
                    folderID: listRow.id
                    displayName: listRow.displayName
                    path: listRow.path
                    isScanning: listRow.isScanning
                    sizeText: listRow.rowSizeText
                    changeText: listRow.rowChangeText
                    level: listRow.level
                    scannedText: listRow.scannedText
                    lastScanError: listRow.lastScanError === null ? "" : listRow.lastScanError
                    largestItems: listRow.largestItems
                    accessibilityLabel: listRow.accessibilityLabel
                    Accessible.selected: listRow.isSelected
                    Accessible.onPressAction: screen.selection = listRow.id
                }
            }
        }
    }
}
