import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// The first-run sheet: what the program does, the folders to watch (chosen in the folder
// importer, several at once), notifications and launch at login, and "Done", which records that
// onboarding is complete. There is no other way out; closing the sheet without "Done" brings it
// back at the window's next start-up.
Item {
    id: onboarding
    // The sheet closes on this; "Done" has stored the setting by then.
    signal done()

    // The importer request this sheet waits for, or 0.
    property int importRequest: 0
    readonly property bool hasFolders: AppModel.watchedFolders.count > 0

    implicitWidth: 520
    implicitHeight: 480

    function finish() {
        if (!hasFolders)
            return
        AppModel.settings.hasCompletedOnboarding = true
        onboarding.done()
    }

    OnboardingImport {
        id: importer
        model: AppModel
    }

    Connections {
        target: FolderImporter
        function onFoldersChosen(request, paths) {
            if (request !== onboarding.importRequest)
                return
            onboarding.importRequest = 0
            importer.addFolders(paths)
        }
        function onDismissed(request) {
            if (request === onboarding.importRequest)
                onboarding.importRequest = 0
        }
    }

    // Return presses "Done".
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: onboarding.visible
        onActivated: onboarding.finish()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 16

        ColumnLayout {
            spacing: 4
            Label {
                objectName: "onboardingTitle"
                textFormat: Text.PlainText
                text: "Tallowmere"
                font: Theme.title2Semibold
            }
            Label {
                objectName: "onboardingTagline"
                textFormat: Text.PlainText
                text: "Keep your work. Lose the clutter."
                font: Theme.callout
                color: Theme.secondaryText
            }
        }
        Label {
            objectName: "onboardingIntro"
            textFormat: Text.PlainText
            text: "Tallowmere watches your disk, works out which Git worktrees and developer folders are responsible, and preserves unfinished work before removing anything."
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Rectangle { color: Theme.separator; Layout.fillWidth: true; Layout.preferredHeight: 1 }

        ColumnLayout {
            objectName: "folderBlock"
            spacing: 8
            Layout.fillWidth: true
            SymbolLabel {
                text: "Choose what to watch"
                symbolName: "folder"
                font: Theme.headline
            }
            Label {
                textFormat: Text.PlainText
                text: "Tallowmere only scans folders you add. Point it at the directory that holds your repositories."
                font: Theme.callout
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            ProminentButton {
                objectName: "addFolderButton"
                visible: !onboarding.hasFolders
                text: "Add folder…"
                onClicked: onboarding.importRequest = FolderImporter.open()
            }
            // Takes the height its rows need while there is room and scrolls beyond it, so the sheet
            // keeps its size however many folders are watched.
            ListView {
                id: folderRows
                objectName: "folderRows"
                visible: onboarding.hasFolders
                model: AppModel.watchedFolders
                clip: true
                spacing: 4
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: contentHeight
                Layout.maximumHeight: contentHeight
                Layout.minimumHeight: Math.min(contentHeight, 20)
                // Shown for as long as rows are out of view, not only while scrolling: the sheet
                // gives no other sign that there are more folders than it shows.
                ScrollBar.vertical: ScrollBar { policy: folderRows.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }
                delegate: SymbolLabel {
                    required property string path
                    objectName: "folderRow"
                    width: ListView.view.width
                    text: path
                    symbolName: "checkmark.circle"
                    tint: Theme.green
                    font: Theme.callout
                    elide: Text.ElideMiddle
                }
            }
            Button {
                objectName: "addAnotherButton"
                visible: onboarding.hasFolders
                text: "Add another…"
                onClicked: onboarding.importRequest = FolderImporter.open()
            }
        }

        ColumnLayout {
            spacing: 8
            Layout.fillWidth: true
            SymbolLabel {
                text: "Get told before the disk fills"
                symbolName: "bell"
                font: Theme.headline
            }
            Label {
                textFormat: Text.PlainText
                text: "One notification per incident, never a repeat while the same incident is active."
                font: Theme.callout
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Button {
                objectName: "notificationsButton"
                text: AppModel.settings.notificationsEnabled ? "Notifications enabled" : "Enable notifications"
                enabled: !AppModel.settings.notificationsEnabled
                onClicked: AppModel.enableNotifications()
            }
        }

        SettingSwitch {
            objectName: "launchAtLoginSwitch"
            text: "Launch at login"
            shown: AppModel.launchAtLoginEnabled
            onUserToggled: on => AppModel.setLaunchAtLogin(on)
        }

        Item {
            Layout.fillHeight: true
            Layout.preferredHeight: 0
        }

        RowLayout {
            Layout.fillWidth: true
            Label {
                objectName: "requirements"
                textFormat: Text.PlainText
                text: "Tallowmere needs Git, and the GitHub CLI for pull requests."
                font: Theme.caption
                color: Theme.secondaryText
            }
            Item { Layout.fillWidth: true }
            ProminentButton {
                objectName: "onboardingDone"
                text: "Done"
                enabled: onboarding.hasFolders
                onClicked: onboarding.finish()
            }
        }
    }
}
