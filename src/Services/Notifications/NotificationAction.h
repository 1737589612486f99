#pragma once

#include "Shared/Foundation/RawValue.h"
#include <QString>

#include <optional>
#include <vector>

// The buttons of the notifications. The raw value is the action identifier reported back when
// the user presses one.
enum class NotificationAction {
    review,
    snoozeHour,
    snoozeDay,
    openFolder,
    ignore,
};

QString toRaw(NotificationAction action);
// Absent for any other identifier, the click on the notification's body included.
template <> std::optional<NotificationAction> fromRaw<NotificationAction>(const QString& raw);
// The button's text.
QString buttonTitle(NotificationAction action);
// Whether pressing the button is meant to bring the application forward.
bool bringsToForeground(NotificationAction action);
// Every action, in declaration order.
const std::vector<NotificationAction>& allNotificationActions();
