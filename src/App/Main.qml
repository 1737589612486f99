import QtQuick
import QtQuick.Controls
import Tallowmere

ApplicationWindow {
    id: window
    title: "Tallowmere"
    width: 1080
    height: 720
    visible: true
}
