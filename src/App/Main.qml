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
    visible: true
    color: Theme.windowBackground

    RootView {
        id: root
        anchors.fill: parent
    }
}
