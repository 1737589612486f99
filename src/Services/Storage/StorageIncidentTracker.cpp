/*
 * Follows free-space readings through incidents. The threshold service classifies each reading. A
 * drop to a worse level is reported unless a snooze holds back a warning. A move to a better level
 * takes effect only once free space clears the active threshold plus the hysteresis margin.
 */
#include "Services/Storage/StorageIncidentTracker.h"

#include "Services/Storage/ThresholdRecommendationService.h"

#include <QTimeZone>

#include <limits>

namespace {

// A threshold plus the margin; a hand-edited threshold near the top of the range saturates
// instead of wrapping around to a negative figure.
qint64 saturatingSum(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // When the sum overflows, the result saturates at the qint64 limit in the direction of the
    // overflow. An incident then ends only if free space reaches that limit.
    if (__builtin_add_overflow(a, b, &sum))
        return a < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return sum;
}

} // namespace

std::optional<StorageLevel> StorageIncidentTracker::evaluate(qint64 available, qint64 totalCapacity,
                                                             const StorageThresholds& thresholds, const QDateTime& now)
{
    const StorageLevel reading = ThresholdRecommendationService::level(available, thresholds);

    // Worked example: the active level is critical at 10 GiB with a 5 GiB margin. Free space must
    // reach 15 GiB before the level drops, and any reading below that leaves the incident
    // unchanged.
    if (reading < activeLevel) {
        const qint64 threshold = activeLevel == StorageLevel::critical ? thresholds.criticalBytes : thresholds.warningBytes;
        const qint64 margin = ThresholdRecommendationService::hysteresisRecovery(totalCapacity);
        if (available < saturatingSum(threshold, margin))
            return std::nullopt;
        // Recovery is silent, and from critical it may stop at warning.
        activeLevel = reading;
        if (activeLevel == StorageLevel::normal)
            snoozedUntil.reset();
        return std::nullopt;
    }
    if (reading == activeLevel)
        return std::nullopt;

    // The new level is recorded even when a snooze suppresses the notice, so the same warning is
    // not reported once the snooze ends. lastNotifiedAt is then left untouched.
    const bool heldBack = reading == StorageLevel::warning && isSnoozed(now);
    activeLevel = reading;
    if (heldBack)
        return std::nullopt;
    lastNotifiedAt = now;
    return reading;
}

void StorageIncidentTracker::snooze(const QDateTime& until)
{
    snoozedUntil = until;
}

void StorageIncidentTracker::ignoreCurrentIncident()
{
    // No real clock reading passes this date, and evaluate clears it when the level returns to
    // normal.
    snoozedUntil = distantFuture();
}

QDateTime StorageIncidentTracker::distantFuture()
{
    return QDateTime(QDate(4001, 1, 1), QTime(0, 0), QTimeZone::utc());
}

bool StorageIncidentTracker::isSnoozed(const QDateTime& now) const
{
    return snoozedUntil && now < *snoozedUntil;
}
