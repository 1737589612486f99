/*
 * Lists the button sets the program registers, one per category identifier that the notification
 * kinds map to.
 */
#include "Services/Notifications/NotificationCategory.h"

std::vector<NotificationCategory> NotificationCategory::all()
{
    using enum NotificationAction;
    return {
        {QStringLiteral("storage"), {review, snoozeHour, snoozeDay, ignore}},
        {QStringLiteral("folder"), {openFolder, review, snoozeDay, ignore}},
        {QStringLiteral("cleanup"), {review}},
    };
}
