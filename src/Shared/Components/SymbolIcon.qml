import QtQuick
import QtQuick.Controls.impl as Impl
import Tallowmere

// A theme icon named by its symbol, drawn in one colour.
Impl.IconImage {
    id: icon
    property string symbolName
    property int size: 16

    name: Icons.name(symbolName)
    sourceSize.width: size
    sourceSize.height: size
    width: size
    height: size
    fillMode: Image.PreserveAspectFit
    Accessible.ignored: true
}
