import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// How a cleanup run ended: the outcome's symbol and title, untinted.
RowLayout {
    id: label
    required property string title
    required property string symbolName
    property font font: Theme.body
    property int iconSize: 16

    spacing: 4
    Accessible.role: Accessible.StaticText
    Accessible.name: title

    SymbolIcon {
        objectName: "outcomeIcon"
        symbolName: label.symbolName
        color: Theme.primaryText
        size: label.iconSize
    }
    Label {
        id: outcomeText
        objectName: "outcomeTitle"
        textFormat: Text.PlainText
        text: label.title
        font: label.font
        Accessible.ignored: true
    }
}
