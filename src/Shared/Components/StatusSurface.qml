import QtQuick
import QtQuick.Controls
import Tallowmere

// A card behind its content. Translucent, or opaque with an outline when transparency is reduced;
// the same size either way.
Pane {
    id: surface
    padding: 16

    background: Rectangle {
        objectName: "surfaceBackground"
        radius: 12
        color: Theme.reduceTransparency ? Theme.windowBackground : Theme.material
        border.width: Theme.reduceTransparency ? 1 : 0
        border.color: Theme.separator
    }
}
