#pragma once

#include "Models/StorageLevel.h"
#include "Models/StorageThresholds.h"

#include <QDateTime>

#include <optional>

// Decides, reading by reading, whether free space has risen to a level worth a notification.
// An incident is reported once per rise and ends only when free space has climbed back above its
// threshold by a margin, so free space hovering around a threshold does not notify again and again.
// A plain value: the application model owns it and uses it from the GUI thread only.
class StorageIncidentTracker {
public:
    // The level of the incident in progress; normal when there is none.
    StorageLevel activeLevel = StorageLevel::normal;
    // When a level was last reported.
    std::optional<QDateTime> lastNotifiedAt;
    // Until when the user asked for quiet. While it lasts a rise to warning is not reported (an
    // escalation to critical still is). Cleared when the incident ends.
    std::optional<QDateTime> snoozedUntil;

    // The level to notify about, or nothing. The thresholds are taken afresh at each reading.
    std::optional<StorageLevel> evaluate(qint64 available, qint64 totalCapacity, const StorageThresholds& thresholds,
                                         const QDateTime& now);
    void snooze(const QDateTime& until);
    // Quiet until the current incident ends.
    void ignoreCurrentIncident();

    // The latest date the program represents: "until further notice".
    static QDateTime distantFuture();

    bool operator==(const StorageIncidentTracker&) const = default;

private:
    bool isSnoozed(const QDateTime& now) const;
};
