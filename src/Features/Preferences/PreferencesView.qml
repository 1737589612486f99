import QtQuick
import Tallowmere

// Placeholder until this screen is built.
EmptyStateView {

    title: "Preferences"
    message: "This screen is not built yet."
    symbolName: Sections.symbolName("preferences")
}
