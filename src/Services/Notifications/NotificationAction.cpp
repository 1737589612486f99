/*
 * Maps each notification action to its identifier string, button text and foreground flag through
 * one constexpr table, and hands out the list of every action.
 */
#include "Services/Notifications/NotificationAction.h"

#include "Shared/Foundation/EnumerationTable.h"

namespace {

struct Row {
    NotificationAction value;
    const char* raw;
    const char* title;
    bool foreground;
};

using enum NotificationAction;

// Each raw string here is distinct, so fromRaw maps it back to exactly one action.
constexpr EnumerationTable table{std::array{
    Row{review, "action.review", "Review cleanup", true},
    Row{snoozeHour, "action.snooze.hour", "Snooze 1 hour", false},
    Row{snoozeDay, "action.snooze.day", "Snooze 1 day", false},
    Row{openFolder, "action.openFolder", "Open folder", true},
    Row{ignore, "action.ignore", "Ignore this incident", false},
}};

} // namespace

QString toRaw(NotificationAction action) { return table.raw(action); }
template <> std::optional<NotificationAction> fromRaw<NotificationAction>(const QString& raw) { return table.fromRaw(raw); }
QString buttonTitle(NotificationAction action) { return table.title(action); }
bool bringsToForeground(NotificationAction action) { return table[action].foreground; }

const std::vector<NotificationAction>& allNotificationActions()
{
    // Built on the first call from the table's cases, then the same vector is returned every time.
    static const std::vector<NotificationAction> all(table.cases().begin(), table.cases().end());
    return all;
}
