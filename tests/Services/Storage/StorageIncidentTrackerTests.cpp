/*
 * Drives a StorageIncidentTracker through sequences of free-space readings and checks which
 * readings it reports, the level it holds between reports, and its snooze and ignore state. The
 * tracker reports only a rise in level. A fall needs the reading to reach the threshold plus a
 * recovery margin taken from the capacity, so the held level can stay above what the thresholds
 * alone would give. Each test builds a fresh tracker, and the order of calls matters because every
 * reading builds on the state the earlier ones left.
 */
#include "Services/Storage/StorageIncidentTracker.h"
#include "Support/ByteUnits.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Warning at 40 GiB free and critical at 20 GiB free, that is 42 949 672 960 and 21 474 836 480
// bytes; the decimal GB readings below are compared against these.
const StorageThresholds standard{40 * GiB, 20 * GiB};
const QDateTime start(QDate(2026, 6, 1), QTime(9, 0), QTimeZone::utc());

// Feeds readings five minutes apart and returns what each one reported.
std::vector<std::optional<StorageLevel>> feed(StorageIncidentTracker& tracker, const std::vector<qint64>& readings,
                                              qint64 capacity = 500 * GB, StorageThresholds thresholds = standard,
                                              QDateTime from = start)
{
    std::vector<std::optional<StorageLevel>> reported;
    for (const qint64 available : readings) {
        // Every reading goes through the same tracker, so its state carries from one reading to
        // the next. `from` is a by-value copy, so advancing it by 300 seconds after each call
        // leaves the caller's time untouched.
        reported.push_back(tracker.evaluate(available, capacity, thresholds, from));
        from = from.addSecs(300);
    }
    return reported;
}

TEST(StorageIncidentTracker, ReportsEachRiseOnceAndRecoversOnlyPastTheMargin)
{
    StorageIncidentTracker tracker;
    // With 500 GB the margin is 10 GB. 30 GB rises to warning, 15 GB rises to critical, and 25 GB
    // stays critical because it is under 31.47 GB. 35 GB falls silently to warning, 50 GB stays
    // warning because it is under 52.95 GB, and 55 GB reaches normal. The final 30 GB is a fresh
    // rise, so it is reported again.
    const auto reported = feed(tracker, {30 * GB, 35 * GB, 15 * GB, 25 * GB, 35 * GB, 50 * GB, 55 * GB, 30 * GB});
    const std::vector<std::optional<StorageLevel>> expected{
        StorageLevel::warning, std::nullopt, StorageLevel::critical, std::nullopt,
        std::nullopt,          std::nullopt, std::nullopt,           StorageLevel::warning};
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(tracker.activeLevel, StorageLevel::warning);
    // The eighth reading, seven steps of 300 seconds after start, is the last one reported, so
    // lastNotifiedAt holds its time.
    EXPECT_EQ(tracker.lastNotifiedAt, start.addSecs(7 * 300));
}

TEST(StorageIncidentTracker, IncidentsEndExactlyAtThresholdPlusMargin)
{
    // 500 GB: margin 10 GB, so critical ends at 31 474 836 480 and warning at 52 949 672 960.
    StorageIncidentTracker tracker;
    // Each feed call starts again at `start`, so these single readings share one time; only the
    // level transitions matter here.
    feed(tracker, {15 * GB});
    feed(tracker, {31'474'836'479});
    EXPECT_EQ(tracker.activeLevel, StorageLevel::critical);
    // One byte more meets critical threshold plus margin exactly, so the bound is inclusive. The
    // level drops only to warning, because the reading is still under the warning threshold.
    feed(tracker, {31'474'836'480});
    EXPECT_EQ(tracker.activeLevel, StorageLevel::warning);
    feed(tracker, {52'949'672'959});
    EXPECT_EQ(tracker.activeLevel, StorageLevel::warning);
    feed(tracker, {52'949'672'960});
    EXPECT_EQ(tracker.activeLevel, StorageLevel::normal);
}

TEST(StorageIncidentTracker, ReadingAtTheThresholdIsNormal)
{
    StorageIncidentTracker tracker;
    EXPECT_EQ(feed(tracker, {40 * GiB})[0], std::nullopt);
    // A normal reading on a fresh tracker leaves every field at its default, so no level or
    // notification time is recorded.
    EXPECT_EQ(tracker, StorageIncidentTracker{});
}

TEST(StorageIncidentTracker, ThresholdsTurnedOffReportNothingAndEndTheIncident)
{
    StorageIncidentTracker tracker;
    feed(tracker, {10 * GB});
    ASSERT_EQ(tracker.activeLevel, StorageLevel::critical);
    // Zero thresholds are off, so the reading itself counts as normal. A capacity of zero still
    // gives the 5 GiB minimum margin, and zero free bytes is below it, so the incident is held.
    EXPECT_EQ(feed(tracker, {0}, 0, {0, 0})[0], std::nullopt);
    EXPECT_EQ(tracker.activeLevel, StorageLevel::critical) << "still below the margin";
    // 5 GiB meets the bound of 0 plus 5 GiB exactly, which ends the incident.
    EXPECT_EQ(feed(tracker, {5 * GiB}, 0, {0, 0})[0], std::nullopt);
    EXPECT_EQ(tracker.activeLevel, StorageLevel::normal);
}

TEST(StorageIncidentTracker, SnoozeHoldsBackWarningsButNotCritical)
{
    StorageIncidentTracker tracker;
    tracker.snooze(start.addSecs(3600));
    EXPECT_EQ(feed(tracker, {30 * GB})[0], std::nullopt);
    EXPECT_EQ(tracker.activeLevel, StorageLevel::warning) << "the level moves even when nothing is reported";
    EXPECT_EQ(tracker.lastNotifiedAt, std::nullopt);

    // The rise to critical at ten minutes falls inside the snooze and is still reported, because
    // the snooze holds back only warnings.
    EXPECT_EQ(feed(tracker, {15 * GB}, 500 * GB, standard, start.addSecs(600))[0], StorageLevel::critical);
    EXPECT_EQ(tracker.lastNotifiedAt, start.addSecs(600));
    EXPECT_EQ(tracker.snoozedUntil, start.addSecs(3600)) << "an escalation does not end the snooze";
}

TEST(StorageIncidentTracker, RiseAfterTheSnoozeEndsIsReported)
{
    StorageIncidentTracker tracker;
    tracker.snooze(start.addSecs(3600));
    // A reading taken exactly at the snooze's end time is no longer held back, so that end is
    // exclusive.
    EXPECT_EQ(feed(tracker, {30 * GB}, 500 * GB, standard, start.addSecs(3600))[0], StorageLevel::warning);
}

TEST(StorageIncidentTracker, IgnoringLastsUntilTheIncidentEnds)
{
    StorageIncidentTracker tracker;
    feed(tracker, {30 * GB});
    // Ignoring stores the distant-future date as the snooze end; the steps below show it is
    // cleared only when the level returns to normal.
    tracker.ignoreCurrentIncident();
    EXPECT_EQ(tracker.snoozedUntil, StorageIncidentTracker::distantFuture());

    // Critical → warning → new drop to critical: still reported.
    EXPECT_EQ(feed(tracker, {15 * GB, 35 * GB, 15 * GB}),
              (std::vector<std::optional<StorageLevel>>{StorageLevel::critical, std::nullopt, StorageLevel::critical}));
    // Past critical threshold + margin, the incident drops to warning: still ignored.
    feed(tracker, {35 * GB});
    ASSERT_EQ(tracker.activeLevel, StorageLevel::warning);
    EXPECT_TRUE(tracker.snoozedUntil.has_value());

    // Back to normal: the incident is over, and so is the quiet.
    feed(tracker, {60 * GB});
    EXPECT_EQ(tracker.activeLevel, StorageLevel::normal);
    EXPECT_EQ(tracker.snoozedUntil, std::nullopt);
    // With the quiet cleared, the next rise to warning is reported again.
    EXPECT_EQ(feed(tracker, {30 * GB})[0], StorageLevel::warning);
}

TEST(StorageIncidentTracker, ThresholdNearTheTopOfTheRangeDoesNotOverflow)
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    // With thresholds this large, threshold plus margin lies beyond the qint64 range. The expected
    // results show that the bound does not wrap to a small value, which would end the incident at
    // once.
    const StorageThresholds huge{largest, largest - 1};
    StorageIncidentTracker tracker;
    EXPECT_EQ(feed(tracker, {0}, 500 * GB, huge)[0], StorageLevel::critical);
    // Above the critical threshold but nowhere near threshold + margin: the incident stays.
    EXPECT_EQ(feed(tracker, {largest - 1}, 500 * GB, huge)[0], std::nullopt);
    EXPECT_EQ(tracker.activeLevel, StorageLevel::critical);
}

} // namespace
