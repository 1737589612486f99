#pragma once

#include "Services/Notifications/NotificationAction.h"

#include <QString>

#include <vector>

// A group of buttons that a notification shows, chosen by its kind's category identifier.
struct NotificationCategory {
    QString identifier;
    std::vector<NotificationAction> actions;

    // The three categories the program registers, each with its buttons in display order.
    static std::vector<NotificationCategory> all();

    bool operator==(const NotificationCategory&) const = default;
};
