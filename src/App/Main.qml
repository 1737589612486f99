import QtQuick
import QtQuick.Controls
import Tallowmere

ApplicationWindow {
    id: window
    title: "Tallowmere"
    width: 1080
    height: 720
    visible: true

    // Start-up runs each time the window is shown; the model decides whether that does anything.
    onVisibleChanged: if (visible) AppModel.start()
    Component.onCompleted: AppModel.start()
}
