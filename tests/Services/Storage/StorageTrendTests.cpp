/*
 * Checks the StorageTrend functions on free-space histories measured against the fixed `trendNow`.
 * delta is the change between the oldest and newest sample in a window. series thins the window's
 * samples for display while keeping the newest. projectedFullDate extends the recent rate of
 * decline to the moment free space would reach zero. Each function keeps only samples no older
 * than its window, and each returns nothing rather than a wrapped value when the arithmetic would
 * leave the qint64 range.
 */
#include "Services/Storage/StorageTrend.h"
#include "Support/ByteUnits.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

const QDateTime trendNow(QDate(2026, 6, 10), QTime(12, 0), QTimeZone::utc());
constexpr double day = 86'400;
constexpr double week = 604'800;

// Places a sample `secondsAgo` before trendNow, truncated to whole milliseconds; the total
// defaults to 1000 GB and no test here changes it.
StorageHistorySample at(double secondsAgo, qint64 available, qint64 total = 1000 * GB)
{
    return {trendNow.addMSecs(-static_cast<qint64>(secondsAgo * 1000)), available, total};
}

// `count` samples one minute apart, oldest first, ending a minute ago.
std::vector<StorageHistorySample> minutes(int count)
{
    std::vector<StorageHistorySample> samples;
    for (int index = 0; index < count; ++index)
        samples.push_back(at(60.0 * (count - index), index));
    return samples;
}

TEST(StorageTrend, DeltaIsLastMinusFirstInsideTheWindow)
{
    using Samples = std::vector<StorageHistorySample>;
    // A sample exactly one window old is kept, and one a second older is dropped. The order listed
    // does not matter, since dates decide first and last. Two samples at a single date give no
    // delta, and a difference beyond qint64 gives nothing.
    const struct { const char* name; Samples samples; std::optional<qint64> delta; } cases[] = {
        {"no samples", {}, std::nullopt},
        {"one sample", {at(100, 5 * GB)}, std::nullopt},
        {"one date", {at(100, 5 * GB), at(100, 9 * GB)}, std::nullopt},
        {"shrank", {at(3600, 30 * GB), at(60, 20 * GB)}, -10 * GB},
        {"grew", {at(3600, 20 * GB), at(60, 30 * GB)}, 10 * GB},
        {"sorted by date first", {at(60, 20 * GB), at(3600, 30 * GB)}, -10 * GB},
        {"older than the window", {at(day + 1, 90 * GB), at(3600, 30 * GB), at(60, 20 * GB)}, -10 * GB},
        {"exactly at the cut-off", {at(day, 90 * GB), at(60, 20 * GB)}, -70 * GB},
        {"overflow", {at(3600, std::numeric_limits<qint64>::min()), at(60, 1)}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StorageTrend::delta(c.samples, day, trendNow), c.delta) << c.name;
}

TEST(StorageTrend, SeriesThinsByStrideAndKeepsTheNewest)
{
    // The sizes match a stride of count divided by maximum, rounded up, taken from the oldest
    // sample, with the newest appended when the stride skips it. 181 over 180 gives stride 2 and
    // positions 0 to 180, 91 in all. 500 gives stride 3: 167 positions up to 498, plus 499.
    const struct { int count; int maximum; std::size_t size; std::vector<int> firstPositions; } cases[] = {
        {180, 180, 180, {0, 1, 2}},
        {181, 180, 91, {0, 2, 4}},   // positions 0…180 already end with the newest
        {500, 180, 168, {0, 3, 6}},  // 0…498 (167) plus 499
        {10, 1, 2, {0}},             // stride 10: the first and the newest
        {0, 180, 0, {}},
    };
    for (const auto& c : cases) {
        const auto samples = minutes(c.count);
        // A week's window holds every one-minute sample, so only thinning removes any.
        const auto series = StorageTrend::series(samples, week, c.maximum, trendNow);
        ASSERT_EQ(series.size(), c.size) << c.count;
        for (std::size_t index = 0; index < c.firstPositions.size(); ++index)
            EXPECT_EQ(series[index], samples[static_cast<std::size_t>(c.firstPositions[index])]) << c.count;
        if (!samples.empty()) {
            EXPECT_EQ(series.back(), samples.back()) << c.count;
        }
    }
}

TEST(StorageTrend, SeriesLeavesOutSamplesBeforeTheWindow)
{
    // The sample exactly a week old stays and the one a second older goes, so the front is the
    // sample with 2 free bytes.
    const auto series = StorageTrend::series({at(week + 1, 1), at(week, 2), at(10, 3)}, week, 180, trendNow);
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series.front().availableBytes, 2);
}

TEST(StorageTrend, ProjectedFullDateAtTheRecentRate)
{
    using Samples = std::vector<StorageHistorySample>;
    // The expected dates follow now plus the free bytes left divided by the drop rate across the
    // samples' span. 100 GB lost in a day with 50 GB left gives 12 hours after trendNow, even when
    // the samples end ten minutes early. A span under an hour gives nothing, as do a rise, no
    // change, or a date three or more years out.
    const struct { const char* name; Samples samples; std::optional<QDateTime> date; } cases[] = {
        {"no samples", {}, std::nullopt},
        {"100 GB used in a day, 50 GB left", {at(day, 150 * GB), at(0, 50 * GB)}, trendNow.addSecs(12 * 3600)},
        {"counted from now, not from the last sample", {at(day + 600, 150 * GB), at(600, 50 * GB)}, trendNow.addSecs(12 * 3600)},
        {"span of 59 minutes", {at(59 * 60, 150 * GB), at(0, 50 * GB)}, std::nullopt},
        {"span of exactly an hour", {at(3600, 2 * GB), at(0, 1 * GB)}, trendNow.addSecs(3600)},
        {"free space grew", {at(day, 50 * GB), at(0, 150 * GB)}, std::nullopt},
        {"unchanged", {at(day, 50 * GB), at(0, 50 * GB)}, std::nullopt},
        {"three years or more", {at(day, 500 * GB + 1000), at(0, 500 * GB)}, std::nullopt},
        {"overflow", {at(day, std::numeric_limits<qint64>::max()), at(0, -10)}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StorageTrend::projectedFullDate(c.samples, week, trendNow), c.date) << c.name;
}

} // namespace
