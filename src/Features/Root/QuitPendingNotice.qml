import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// Beside the section's title while a quit waits for a running cleanup, as the tray panel says it.
SymbolLabel {
    visible: AppModel.isQuitPending
    text: Format.productName + " quits when the cleanup finishes."
    symbolName: "power"
    tint: Theme.orange
    textColor: Theme.secondaryText
    font: Theme.callout
}
