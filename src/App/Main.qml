import QtQuick
import QtQuick.Controls
import Tallowmere

ApplicationWindow {
    id: window
    objectName: "tallowmere.main"
    // The section shown; the sidebar, the overview and hidden runs change it.
    property string section: "overview"

    title: Sections.title(section) + " — Tallowmere"
    width: 1080
    height: 720
    minimumWidth: 720
    minimumHeight: 480
    // main shows the window once it is set up; closing only hides it.
    visible: false
    color: Theme.windowBackground

    // Set by main once the window's first frame is on screen. That frame shows the empty window;
    // what fills it is read and made right after it, the menu bar and the root view (with the
    // section's screen) together. Start-up waits for it too, since what it starts (reading the
    // stored state, the integrations check, the worktree refresh with its git processes) would
    // hold that frame back.
    property bool firstFrameShown: false
    onFirstFrameShownChanged: {
        if (!firstFrameShown || menuBar)
            return
        const bar = Qt.createComponent("MainMenuBar.qml").createObject(window)
        bar.preferencesRequested.connect(window.showPreferences)
        menuBar = bar
    }

    // Start-up runs each time the window is shown; the model decides whether that does anything.
    onVisibleChanged: {
        if (visible && content.item)
            content.item.startAndAppear()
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

    // The notification lab is in no sidebar; developers reach it here or with --notification-lab.
    Shortcut {
        objectName: "notificationLabShortcut"
        sequence: "Ctrl+Shift+N"
        onActivated: window.section = "notificationLab"
    }

    // True once the root view and the selected section's screen are made: the frames from then on
    // show the window's content (the start-up report times the first of them).
    readonly property bool contentLoaded: content.item !== null && content.item.sectionLoaded === true

    // The root view, by file so that its types and those of the screens it names are read after
    // the first frame; it and the window keep one section.
    Loader {
        id: content
        objectName: "rootViewLoader"
        anchors.fill: parent
        active: window.firstFrameShown
        source: "../Features/Root/RootView.qml"
        onLoaded: {
            item.selection = window.section
            if (window.visible)
                item.startAndAppear()
        }
    }
    Connections {
        target: content.item
        function onSelectionChanged() { window.section = content.item.selection }
    }
    onSectionChanged: {
        if (content.item)
            content.item.selection = section
    }

    // Set by main once a frame showing the content is on screen: what it does not show comes then.
    property bool contentShown: false

    // By file and once the content is on screen: nothing can fail to open before it.
    Loader {
        active: window.contentShown
        source: "OpenFailureAlert.qml"
        onLoaded: item.objectName = "openFailureAlert"
    }
}
