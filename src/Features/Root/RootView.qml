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
    // The view of each section, relative to this file.
    readonly property var sectionViews: ({
        overview: "../Overview/OverviewView.qml",
        worktrees: "../Worktrees/WorktreesView.qml",
        watchedFolders: "../WatchedFolders/WatchedFoldersView.qml",
        developerFiles: "../DeveloperFiles/DeveloperFilesView.qml",
        recovery: "../History/RecoveryVaultView.qml",
        history: "../History/HistoryView.qml",
        integrations: "../Integrations/IntegrationsView.qml",
        preferences: "../Preferences/PreferencesView.qml",
        notificationLab: "../NotificationLab/NotificationLabView.qml"
    })

    // True once the selected section's screen is made.
    readonly property bool sectionLoaded: detail.status === Loader.Ready

    // Each time the window's content comes on screen: the model starts, then the view appears.
    function startAndAppear() {
        rootState.startAndAppear()
    }
    function appear() {
        rootState.appear()
    }

    // The first section's screen is made only after the window's layouts are complete. Made while
    // they completed (the overview changes its size as it builds), it left the column of the title
    // and the screen marked as waiting for a layout that never came, so that column stopped
    // following any later change (the quit notice stayed at the title's left edge).
    Component.onCompleted: detail.source = Qt.binding(() => root.sectionViews[root.selection] ?? "")

    RootViewState {
        id: rootState
        model: AppModel
        onShowOnboardingChanged: {
            if (showOnboarding) {
                onboarding.active = true
                onboardingSheet.open()
            } else {
                onboardingSheet.close()
            }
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
                    textFormat: Text.PlainText
                    text: Sections.title(root.selection)
                    font: Theme.title3
                    Layout.fillWidth: true
                }
                QuitPendingNotice {
                    objectName: "quitPendingNotice"
                    Layout.fillWidth: false
                }
            }
            UnreadableFilesBanner {
                objectName: "unreadableFilesBanner"
                messages: AppModel.unreadableFiles.messages
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 8
            }
            Loader {
                id: detail
                objectName: "detail"
                Layout.fillWidth: true
                Layout.fillHeight: true
                // By file, so each section's views are read when the section is first shown and
                // not all of them before the window's first frame. The source is bound once the
                // root view is complete (Component.onCompleted above).
            }
            Connections {
                target: detail.item
                ignoreUnknownSignals: true
                function onReviewCleanup() { root.selection = "worktrees" }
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
        // Takes the keys while open: Tab and Shift+Tab go round its own controls only (a popup
        // fences them in), and Return with no button focused is "Done".
        focus: true
        // Escape closes it without completing onboarding; it comes back at the next appearance.
        closePolicy: Popup.CloseOnEscape
        onClosed: rootState.onboardingDismissed()

        // Made the first time the sheet opens: most starts never show it.
        Loader {
            id: onboarding
            active: false
            source: "../Onboarding/OnboardingView.qml"
        }
    }
    Connections {
        target: onboarding.item
        function onDone() { onboardingSheet.close() }
    }
}
