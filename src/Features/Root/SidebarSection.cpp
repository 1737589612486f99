#include "Features/Root/SidebarSection.h"

#include <array>

namespace {

struct Row {
    SidebarSection section;
    const char* raw;
    const char* title;
    const char* symbolName;
};

using enum SidebarSection;
constexpr std::array rows{
    Row{overview, "overview", "Overview", "square.grid.2x2"},
    Row{worktrees, "worktrees", "Worktrees", "arrow.triangle.branch"},
    Row{watchedFolders, "watchedFolders", "Watched Folders", "folder"},
    Row{developerFiles, "developerFiles", "Developer Files", "hammer"},
    Row{recovery, "recovery", "Recovery", "archivebox"},
    Row{history, "history", "History", "clock.arrow.circlepath"},
    Row{integrations, "integrations", "Integrations", "puzzlepiece.extension"},
    Row{preferences, "preferences", "Preferences", "gearshape"},
    Row{notificationLab, "notificationLab", "Notification Lab", "bell.badge"},
};

constexpr std::array cases{overview, worktrees, watchedFolders, developerFiles, recovery,
                           history, integrations, preferences, notificationLab};

const Row& rowOf(SidebarSection section)
{
    return rows[static_cast<size_t>(section)];
}

} // namespace

template <> std::span<const SidebarSection> allCases<SidebarSection>()
{
    return cases;
}

QString toRaw(SidebarSection section)
{
    return QString::fromLatin1(rowOf(section).raw);
}

template <> std::optional<SidebarSection> fromRaw<SidebarSection>(const QString& raw)
{
    return caseWithRawValue<SidebarSection>(raw);
}

QString title(SidebarSection section)
{
    return QString::fromLatin1(rowOf(section).title);
}

QString symbolName(SidebarSection section)
{
    return QString::fromLatin1(rowOf(section).symbolName);
}

std::span<const SidebarSection> visibleSections()
{
    return std::span(cases).first(cases.size() - 1);
}
