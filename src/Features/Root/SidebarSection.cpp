/*
 * Maps each sidebar section to its raw text, title and symbol name through one constexpr table,
 * and implements the enumeration functions as lookups in that table. The rows' order is the order
 * that allCases and visibleSections give. visibleSections relies on notificationLab staying the
 * last row.
 */
#include "Features/Root/SidebarSection.h"

#include "Shared/Foundation/EnumerationTable.h"

namespace {

// One table row; the three texts are Latin-1 C strings.
struct Row {
    SidebarSection value;
    const char* raw;
    const char* title;
    const char* symbolName;
};

using enum SidebarSection;

constexpr EnumerationTable table{std::array{
    Row{overview, "overview", "Overview", "square.grid.2x2"},
    Row{worktrees, "worktrees", "Worktrees", "arrow.triangle.branch"},
    Row{watchedFolders, "watchedFolders", "Watched Folders", "folder"},
    Row{developerFiles, "developerFiles", "Developer Files", "hammer"},
    Row{recovery, "recovery", "Recovery", "archivebox"},
    Row{history, "history", "History", "clock.arrow.circlepath"},
    Row{integrations, "integrations", "Integrations", "puzzlepiece.extension"},
    Row{preferences, "preferences", "Preferences", "gearshape"},
    Row{notificationLab, "notificationLab", "Notification Lab", "bell.badge"},
}};

} // namespace

template <> std::span<const SidebarSection> allCases<SidebarSection>() { return table.cases(); }
QString toRaw(SidebarSection section) { return table.raw(section); }
template <> std::optional<SidebarSection> fromRaw<SidebarSection>(const QString& raw) { return table.fromRaw(raw); }
QString title(SidebarSection section) { return table.title(section); }
// Read straight from the row and converted from Latin-1.
QString symbolName(SidebarSection section) { return QString::fromLatin1(table[section].symbolName); }

// Of the nine rows, first(size - 1) keeps eight: overview through preferences.
std::span<const SidebarSection> visibleSections()
{
    // Every section but the last, the notification lab.
    return table.cases().first(table.cases().size() - 1);
}
