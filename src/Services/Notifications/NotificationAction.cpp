#include "Services/Notifications/NotificationAction.h"

#include <array>
#include <utility>

namespace {
struct ActionNames {
    NotificationAction action;
    const char* raw;
    const char* title;
    bool foreground;
};

constexpr std::array<ActionNames, 5> actions{{
    {NotificationAction::review, "action.review", "Review cleanup", true},
    {NotificationAction::snoozeHour, "action.snooze.hour", "Snooze 1 hour", false},
    {NotificationAction::snoozeDay, "action.snooze.day", "Snooze 1 day", false},
    {NotificationAction::openFolder, "action.openFolder", "Open folder", true},
    {NotificationAction::ignore, "action.ignore", "Ignore this incident", false},
}};

const ActionNames& namesOf(NotificationAction action)
{
    return actions[static_cast<std::size_t>(std::to_underlying(action))];
}
} // namespace

QString toRaw(NotificationAction action)
{
    return QString::fromLatin1(namesOf(action).raw);
}

template <> std::optional<NotificationAction> fromRaw<NotificationAction>(const QString& raw)
{
    for (const auto& names : actions)
        if (raw == QLatin1String(names.raw))
            return names.action;
    return std::nullopt;
}

QString buttonTitle(NotificationAction action)
{
    return QString::fromLatin1(namesOf(action).title);
}

bool bringsToForeground(NotificationAction action)
{
    return namesOf(action).foreground;
}

const std::vector<NotificationAction>& allNotificationActions()
{
    static const std::vector<NotificationAction> all{
        NotificationAction::review, NotificationAction::snoozeHour, NotificationAction::snoozeDay,
        NotificationAction::openFolder, NotificationAction::ignore};
    return all;
}
