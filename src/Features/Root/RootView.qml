import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// The main window's content: the sidebar of sections and the selected section's screen, and the
// onboarding sheet until the user has completed it.
Item {
    id: root
    // The raw value of the section shown.
    property string selection: "overview"

    // Each time the window's content comes on screen: the model starts, then the view appears.
    function startAndAppear() {
        rootState.startAndAppear()
    }
    function appear() {
        rootState.appear()
    }

    RootViewState {
        id: rootState
        model: AppModel
        onShowOnboardingChanged: {
            if (showOnboarding)
                onboardingSheet.open()
            else
                onboardingSheet.close()
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Sidebar {
            id: sidebar
            objectName: "sidebar"
            selection: root.selection
            viewState: rootState
            onSectionChosen: section => root.selection = section
            Layout.fillHeight: true
            Layout.minimumWidth: 190
            Layout.preferredWidth: 210
            Layout.maximumWidth: 260
        }
        Rectangle {
            color: Theme.separator
            Layout.fillHeight: true
            Layout.preferredWidth: 1
        }
        ColumnLayout {
            spacing: 0
            Layout.fillWidth: true
            Layout.fillHeight: true

            RowLayout {
                spacing: 12
                Layout.margins: 16
                Layout.bottomMargin: 8
                Label {
                    objectName: "sectionTitle"
                    text: Sections.title(root.selection)
                    font: Theme.title3
                    Layout.fillWidth: true
                }
                QuitPendingNotice {
                    objectName: "quitPendingNotice"
                    Layout.fillWidth: false
                }
            }
            Loader {
                id: detail
                objectName: "detail"
                Layout.fillWidth: true
                Layout.fillHeight: true
                sourceComponent: {
                    switch (root.selection) {
                    case "overview": return overview
                    case "worktrees": return worktrees
                    case "watchedFolders": return watchedFolders
                    case "developerFiles": return developerFiles
                    case "recovery": return recovery
                    case "history": return history
                    case "integrations": return integrations
                    case "preferences": return preferences
                    case "notificationLab": return notificationLab
                    }
                    return null
                }
            }
        }
    }

    Popup {
        id: onboardingSheet
        objectName: "onboardingSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 0
        // Escape closes it without completing onboarding; it comes back at the next appearance.
        closePolicy: Popup.CloseOnEscape
        onClosed: rootState.onboardingDismissed()

        OnboardingView {
            onDone: onboardingSheet.close()
        }
    }

    Component { id: overview; OverviewView { onReviewCleanup: root.selection = "worktrees" } }
    Component { id: worktrees; WorktreesView {} }
    Component { id: watchedFolders; WatchedFoldersView {} }
    Component { id: developerFiles; DeveloperFilesView {} }
    Component { id: recovery; RecoveryVaultView {} }
    Component { id: history; HistoryView {} }
    Component { id: integrations; IntegrationsView {} }
    Component { id: preferences; PreferencesView {} }
    Component { id: notificationLab; NotificationLabView {} }
}
