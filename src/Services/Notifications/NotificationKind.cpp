#include "Services/Notifications/NotificationKind.h"

#include <array>
#include <utility>

namespace {
struct KindNames {
    NotificationKind kind;
    const char* raw;
    const char* category;
};

constexpr std::array<KindNames, 6> kinds{{
    {NotificationKind::storageWarning, "storage.warning", "storage"},
    {NotificationKind::storageCritical, "storage.critical", "storage"},
    {NotificationKind::watchedFolderThreshold, "folder.threshold", "folder"},
    {NotificationKind::growthAnomaly, "folder.growth", "folder"},
    {NotificationKind::cleanupCompleted, "cleanup.completed", "cleanup"},
    {NotificationKind::cleanupFailed, "cleanup.failed", "cleanup"},
}};

const KindNames& namesOf(NotificationKind kind)
{
    return kinds[static_cast<std::size_t>(std::to_underlying(kind))];
}
} // namespace

QString toRaw(NotificationKind kind)
{
    return QString::fromLatin1(namesOf(kind).raw);
}

template <> std::optional<NotificationKind> fromRaw<NotificationKind>(const QString& raw)
{
    for (const auto& names : kinds)
        if (raw == QLatin1String(names.raw))
            return names.kind;
    return std::nullopt;
}

QString categoryIdentifier(NotificationKind kind)
{
    return QString::fromLatin1(namesOf(kind).category);
}
