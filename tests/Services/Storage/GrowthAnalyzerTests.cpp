#include "Services/Storage/GrowthAnalyzer.h"
#include "Support/ByteUnits.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), QTimeZone::utc());

SizeSample hoursAgo(double hours, qint64 bytes)
{
    return {now.addMSecs(static_cast<qint64>(-hours * 3600 * 1000)), bytes};
}

TEST(GrowthAnalyzer, GrowthIsLastByDateMinusFirstByDateWithinTheWindow)
{
    EXPECT_EQ(GrowthAnalyzer::growth({}, 24, now), std::nullopt);
    EXPECT_EQ(GrowthAnalyzer::growth({hoursAgo(30, 1)}, 24, now), std::nullopt) << "only samples older than the window";
    EXPECT_EQ(GrowthAnalyzer::growth({hoursAgo(2, 7 * GiB)}, 24, now), 0);
    // Out of date order; the old sample outside the window is ignored although it is listed.
    EXPECT_EQ(GrowthAnalyzer::growth({hoursAgo(1, 12 * GiB), hoursAgo(48, 1), hoursAgo(20, 10 * GiB), hoursAgo(5, 11 * GiB)}, 24, now),
              2 * GiB);
    EXPECT_EQ(GrowthAnalyzer::growth({hoursAgo(10, 12 * GiB), hoursAgo(1, 9 * GiB)}, 24, now), -3 * GiB);
    // A sample exactly at the window's start counts; one a second older does not.
    EXPECT_EQ(GrowthAnalyzer::growth({hoursAgo(24, 100), hoursAgo(0, 150)}, 24, now), 50);
    EXPECT_EQ(GrowthAnalyzer::growth({{now.addSecs(-24 * 3600 - 1), 100}, hoursAgo(0, 150)}, 24, now), 0);
    // Equal dates keep their order: the later-listed one is the last.
    EXPECT_EQ(GrowthAnalyzer::growth({hoursAgo(3, 5), hoursAgo(1, 10), hoursAgo(1, 30)}, 24, now), 25);
}

TEST(GrowthAnalyzer, FastGrowthByEitherRuleAtOrAboveItsLimit)
{
    const GrowthAlertSettings settings{5 * GiB, 0.25, 24};
    const struct { qint64 first, last; bool anomalous; } cases[] = {
        {0, 10 * GiB, false},            // no base to grow from
        {100 * MiB, 125 * MiB, true},    // exactly a quarter
        {100 * MiB, 124 * MiB, false},
        {40 * GiB, 45 * GiB, true},      // the absolute rule, although only an eighth
        {40 * GiB, 45 * GiB - 1, false},
        {45 * GiB, 40 * GiB, false},     // shrinking
        {10 * GiB, 10 * GiB, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GrowthAnalyzer::isAnomalous({hoursAgo(20, c.first), hoursAgo(1, c.last)}, settings, now), c.anomalous)
            << c.first << " -> " << c.last;
    EXPECT_FALSE(GrowthAnalyzer::isAnomalous({}, settings, now));
    EXPECT_FALSE(GrowthAnalyzer::isAnomalous({hoursAgo(30, 1 * MiB), hoursAgo(1, 100 * GiB)}, settings, now))
        << "the old small sample lies outside the window";
}

TEST(GrowthAnalyzer, ALimitOfZeroOrLessTurnsItsRuleOffInsteadOfFiringOnEveryScan)
{
    // One byte of growth on a 100 GiB folder is no alert, whatever limit of 0 or less was set.
    const std::vector<SizeSample> tiny{hoursAgo(5, 100 * GiB), hoursAgo(1, 100 * GiB + 1)};
    for (const qint64 absolute : {qint64(0), qint64(-1), std::numeric_limits<qint64>::min()})
        EXPECT_FALSE(GrowthAnalyzer::isAnomalous(tiny, {absolute, 0.25, 24}, now)) << absolute;
    for (const double fraction : {0.0, -0.5, std::nan("")})
        EXPECT_FALSE(GrowthAnalyzer::isAnomalous(tiny, {5 * GiB, fraction, 24}, now)) << fraction;
    EXPECT_FALSE(GrowthAnalyzer::isAnomalous(tiny, {0, 0.0, 24}, now));

    // The other rule still works on its own.
    const std::vector<SizeSample> doubled{hoursAgo(5, 1 * GiB), hoursAgo(1, 2 * GiB)};
    EXPECT_TRUE(GrowthAnalyzer::isAnomalous(doubled, {0, 0.25, 24}, now));
    EXPECT_TRUE(GrowthAnalyzer::isAnomalous(doubled, {GiB, 0.0, 24}, now));
    EXPECT_FALSE(GrowthAnalyzer::isAnomalous(doubled, {2 * GiB, 0.0, 24}, now));
}

} // namespace
