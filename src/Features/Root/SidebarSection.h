#pragma once

#include "Shared/Foundation/RawValue.h"

#include <QString>

#include <span>

// The sections of the main window, in the order of the sidebar. The raw value is the case name.
enum class SidebarSection {
    overview,
    worktrees,
    watchedFolders,
    developerFiles,
    recovery,
    history,
    integrations,
    preferences,
    notificationLab,
};

template <> std::span<const SidebarSection> allCases<SidebarSection>();
QString toRaw(SidebarSection section);
// Exactly the raw values, compared case-sensitively.
template <> std::optional<SidebarSection> fromRaw<SidebarSection>(const QString& raw);
QString title(SidebarSection section);
QString symbolName(SidebarSection section);

// The sections the sidebar lists: all but the notification lab, which only a developer's route
// reaches.
std::span<const SidebarSection> visibleSections();
