/*
 * Converts worktree sources to and from raw text and titles through one constant table, and tells
 * a worktree's source from its path.
 */
#include "Models/WorktreeSource.h"

#include "Branding/Brand.h"
#include "Shared/Foundation/EnumerationTable.h"

constexpr EnumerationTable table{std::array{
    EnumerationRow{WorktreeSource::claude, "claude", "Claude"},
    EnumerationRow{WorktreeSource::generic, "generic", "Generic"},
    EnumerationRow{WorktreeSource::unknown, "unknown", "Unknown"},
}};

template <> std::span<const WorktreeSource> allCases<WorktreeSource>() { return table.cases(); }
QString toRaw(WorktreeSource source) { return table.raw(source); }
template <> std::optional<WorktreeSource> fromRaw<WorktreeSource>(const QString& raw) { return table.fromRaw(raw); }
QString title(WorktreeSource source) { return table.title(source); }

WorktreeSource worktreeSourceForPath(const QString& path)
{
    // A plain case-sensitive substring test, so the marker anywhere in the path counts; this never
    // yields unknown.
    return path.contains(Brand::claudeWorktreeMarker) ? WorktreeSource::claude : WorktreeSource::generic;
}
