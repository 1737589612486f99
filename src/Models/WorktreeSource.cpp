#include "Models/WorktreeSource.h"

#include "Branding/Brand.h"

#include <array>

template <> std::span<const WorktreeSource> allCases<WorktreeSource>()
{
    using enum WorktreeSource;
    static constexpr std::array cases{claude, generic, unknown};
    return cases;
}

QString toRaw(WorktreeSource source)
{
    switch (source) {
    case WorktreeSource::claude: return QStringLiteral("claude");
    case WorktreeSource::generic: return QStringLiteral("generic");
    case WorktreeSource::unknown: return QStringLiteral("unknown");
    }
    return {};
}

template <> std::optional<WorktreeSource> fromRaw<WorktreeSource>(const QString& raw)
{
    return caseWithRawValue<WorktreeSource>(raw);
}

QString title(WorktreeSource source)
{
    switch (source) {
    case WorktreeSource::claude: return QStringLiteral("Claude");
    case WorktreeSource::generic: return QStringLiteral("Generic");
    case WorktreeSource::unknown: return QStringLiteral("Unknown");
    }
    return {};
}

WorktreeSource worktreeSourceForPath(const QString& path)
{
    return path.contains(Brand::claudeWorktreeMarker) ? WorktreeSource::claude : WorktreeSource::generic;
}
