import QtQuick
import Tallowmere

// Placeholder until this screen is built.
EmptyStateView {

    title: "Worktrees"
    message: "This screen is not built yet."
    symbolName: Sections.symbolName("worktrees")
}
