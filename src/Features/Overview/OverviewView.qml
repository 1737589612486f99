import QtQuick
import Tallowmere

// Placeholder until this screen is built.
EmptyStateView {
    signal reviewCleanup()
    title: "Overview"
    message: "This screen is not built yet."
    symbolName: Sections.symbolName("overview")
}
