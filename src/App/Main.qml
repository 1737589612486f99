import QtQuick
import QtQuick.Controls
import Tallowmere

ApplicationWindow {
    id: window
    objectName: "tallowmere.main"
    // The section shown; the sidebar, the overview and hidden runs change it.
    property alias section: root.selection

    title: Sections.title(section) + " — Tallowmere"
    width: 1080
    height: 720
    minimumWidth: 720
    minimumHeight: 480
    // main shows the window once it is set up; closing only hides it.
    visible: false
    // Set by main once the first frame is on screen: the section's view comes after it.
    property bool firstFrameShown: false
    color: Theme.windowBackground

    // Start-up runs each time the window is shown; the model decides whether that does anything.
    onVisibleChanged: {
        if (!visible)
            return
        root.startAndAppear()
    }

    // The tray panel has its own: one shortcut for the whole application would be ambiguous there.
    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: DesktopServices.quit()
    }

    // The preferences in their own window, made on first use (its file is read only then) and
    // raised when already open.
    property ApplicationWindow preferencesWindow: null
    function showPreferences() {
        if (!preferencesWindow)
            preferencesWindow = Qt.createComponent("../Features/Preferences/PreferencesWindow.qml").createObject(window)
        preferencesWindow.show()
        preferencesWindow.raise()
        preferencesWindow.requestActivate()
    }

    menuBar: MenuBar {
        objectName: "mainMenu"
        Menu {
            title: "&File"
            Action {
                objectName: "preferencesAction"
                text: "&Preferences…"
                shortcut: "Ctrl+,"
                onTriggered: window.showPreferences()
            }
            MenuSeparator {}
            Action {
                text: "&Quit Tallowmere"
                onTriggered: DesktopServices.quit()
            }
        }
    }

    // The notification lab is in no sidebar; developers reach it here or with --notification-lab.
    Shortcut {
        objectName: "notificationLabShortcut"
        sequence: "Ctrl+Shift+N"
        onActivated: window.section = "notificationLab"
    }

    RootView {
        id: root
        anchors.fill: parent
        showsSection: window.firstFrameShown
    }

    OpenFailureAlert {
        objectName: "openFailureAlert"
    }
}
