/*
 * Maps each notification kind to the raw string logged for it and to the category whose buttons it
 * shows, through one constexpr table.
 */
#include "Services/Notifications/NotificationKind.h"

#include "Shared/Foundation/EnumerationTable.h"

namespace {

struct Row {
    NotificationKind value;
    const char* raw;
    const char* category;
};

using enum NotificationKind;

constexpr EnumerationTable table{std::array{
    Row{storageWarning, "storage.warning", "storage"},
    Row{storageCritical, "storage.critical", "storage"},
    Row{watchedFolderThreshold, "folder.threshold", "folder"},
    Row{growthAnomaly, "folder.growth", "folder"},
    Row{cleanupCompleted, "cleanup.completed", "cleanup"},
    Row{cleanupFailed, "cleanup.failed", "cleanup"},
}};

} // namespace

QString toRaw(NotificationKind kind) { return table.raw(kind); }
template <> std::optional<NotificationKind> fromRaw<NotificationKind>(const QString& raw) { return table.fromRaw(raw); }
// Kinds share categories by subject: both storage kinds use "storage", both folder kinds "folder",
// both cleanup kinds "cleanup".
QString categoryIdentifier(NotificationKind kind) { return QString::fromLatin1(table[kind].category); }
