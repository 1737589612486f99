/*
 * Checks how ThresholdRecommendationService turns a capacity and the user's settings into warning
 * and critical free-space thresholds. It also covers the sentence that explains the recommended
 * ones, the level a reading falls into, and the recovery margin. Default settings follow the
 * capacity-based recommendation, while percentage and absolute modes compute thresholds from the
 * settings. A value that cannot be represented becomes zero, and level treats a threshold of zero
 * or less as off.
 */
#include "Services/Storage/ThresholdRecommendationService.h"
#include "Shared/Formatting/ByteFormatting.h"
#include "Support/ByteUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace ThresholdRecommendationService;


TEST(ThresholdRecommendation, ThresholdsInForceFollowTheMode)
{
    const qint64 terabyte = 1'000'000'000'000;
    ThresholdSettings settings;

    // Default-constructed settings use the mode that follows the recommendation for the capacity.
    EXPECT_EQ(thresholdsInForce(settings, terabyte).warningBytes, recommendation(terabyte).warningBytes);
    EXPECT_EQ(thresholdsInForce(settings, 0).warningBytes, 0);

    settings.mode = ThresholdMode::percentage;
    // Each percentage multiplies the capacity, and the fraction of a byte is dropped: 0.333 × 10
    // gives 3. A critical value above warning comes out as half of warning: 0.10 would give 100 GB
    // against a 50 GB warning, so critical is 25 GB. A product beyond 64 bits, infinity or NaN
    // gives zero, and critical then follows it to zero.
    const struct { double warning, critical; qint64 capacity, expectedWarning, expectedCritical; } percentages[] = {
        {0.15, 0.07, terabyte, 150'000'000'000, 70'000'000'000},
        {0.05, 0.10, terabyte, 50'000'000'000, 25'000'000'000},
        {0.15, 0.07, 0, 0, 0},
        {0.333, 0.1, 10, 3, 1},                                   // fractions dropped
        {1e300, 0.07, terabyte, 0, 0},                            // beyond 64 bits: off
        {std::numeric_limits<double>::infinity(), 0.07, terabyte, 0, 0},
        {std::nan(""), 0.07, terabyte, 0, 0},
    };
    for (const auto& c : percentages) {
        settings.warningPercentage = c.warning;
        settings.criticalPercentage = c.critical;
        const StorageThresholds thresholds = thresholdsInForce(settings, c.capacity);
        EXPECT_EQ(thresholds.warningBytes, c.expectedWarning) << c.warning;
        EXPECT_EQ(thresholds.criticalBytes, c.expectedCritical) << c.critical;
    }

    settings.mode = ThresholdMode::absolute;
    const struct { qint64 warning, critical, expectedWarning, expectedCritical; } absolutes[] = {
        {0, 0, 0, 0},
        {10 * GiB, 30 * GiB, 10 * GiB, 5 * GiB},
        {40 * GiB, 20 * GiB, 40 * GiB, 20 * GiB},
    };
    for (const auto& c : absolutes) {
        settings.warningAbsoluteBytes = c.warning;
        settings.criticalAbsoluteBytes = c.critical;
        // Capacity is zero, yet the nonzero rows come through, so absolute mode does not use the
        // capacity. A critical value of 30 GiB over a 10 GiB warning is halved from the warning,
        // as in percentage mode.
        const StorageThresholds thresholds = thresholdsInForce(settings, 0);
        EXPECT_EQ(thresholds.warningBytes, c.expectedWarning);
        EXPECT_EQ(thresholds.criticalBytes, c.expectedCritical);
    }
}

TEST(ThresholdRecommendation, FollowsTheCapacityBands)
{
    // The rows trace the bands. Small capacities get 20 % and 10 % while those stay under 40 GiB
    // and 20 GiB, and the thresholds then hold at those amounts. Larger ones get 10 % and 5 %,
    // capped at 150 GiB and 75 GiB: 2000 GB at 10 % would be 200 GB, over the cap. A capacity of 1
    // truncates to zero, and zero or negative capacity gives zero.
    const struct { qint64 capacity, warning, critical; } cases[] = {
        {128 * GB, 25'600'000'000, 12'800'000'000},      // 20 % and 10 %
        {200 * GiB, 40 * GiB, 20 * GiB},                 // exactly at the 40 GiB / 20 GiB plateau
        {256 * GB, 42'949'672'960, 21'474'836'480},      // the plateau
        {500 * GB, 50'000'000'000, 25'000'000'000},      // 10 % and 5 %
        {1000 * GB, 100'000'000'000, 50'000'000'000},
        {1600 * GB, 160'000'000'000, 80'000'000'000},    // just under the ceiling
        {2000 * GB, 161'061'273'600, 80'530'636'800},    // the ceiling: 150 GiB and 75 GiB
        {20'000 * GB, 161'061'273'600, 80'530'636'800},
        {1, 0, 0},
        {0, 0, 0},
        {-5, 0, 0},
    };
    for (const auto& c : cases) {
        const auto thresholds = recommendation(c.capacity);
        EXPECT_EQ(thresholds.warningBytes, c.warning) << c.capacity;
        EXPECT_EQ(thresholds.criticalBytes, c.critical) << c.capacity;
    }
}

TEST(ThresholdRecommendation, ExplanationNamesCapacityAndBothThresholds)
{
    // With zero capacity every amount is the formatted zero, so the whole sentence can be compared
    // exactly.
    const QString zero = ByteFormatting::string(0);
    EXPECT_EQ(explanation(0),
              "This volume holds " + zero + ". Tallowmere warns when free space falls below " + zero
                  + " and treats anything under " + zero
                  + " as critical. Larger disks get proportionally larger buffers, capped so a very large volume does not "
                    "reserve an unreasonable amount.");
    // For 500 GB only the parts carrying numbers are checked: the capacity and the 10 % and 5 %
    // thresholds.
    const QString text = explanation(500 * GB);
    EXPECT_TRUE(text.startsWith("This volume holds " + ByteFormatting::string(500 * GB) + ". ")) << text.toStdString();
    EXPECT_TRUE(text.contains("below " + ByteFormatting::string(50 * GB) + " and treats anything under "
                              + ByteFormatting::string(25 * GB) + " as critical."))
        << text.toStdString();
}

TEST(ThresholdRecommendation, LevelIsStrictAndIgnoresThresholdsThatAreOff)
{
    const StorageThresholds normal{40 * GiB, 20 * GiB};
    // Comparisons are strict, so a reading equal to a threshold stays at the milder level.
    // Critical is judged on its own, so 15 under a critical threshold of 20 is critical even
    // though it is above a warning threshold of 10. A threshold of zero or less never applies,
    // even to negative readings.
    const struct { qint64 available; StorageThresholds thresholds; StorageLevel level; } cases[] = {
        {40 * GiB, normal, StorageLevel::normal},
        {40 * GiB - 1, normal, StorageLevel::warning},
        {20 * GiB, normal, StorageLevel::warning},
        {20 * GiB - 1, normal, StorageLevel::critical},
        {-1, normal, StorageLevel::critical},
        {0, {0, 0}, StorageLevel::normal},
        {-100, {0, -5}, StorageLevel::normal},
        {15, {10, 20}, StorageLevel::critical}, // not normalized: critical still wins
        {5, {10, 0}, StorageLevel::warning},
    };
    for (const auto& c : cases)
        EXPECT_EQ(level(c.available, c.thresholds), c.level) << c.available;
}

TEST(ThresholdRecommendation, RecoveryMarginIsTwoPercentButAtLeastFiveGibibytes)
{
    // Two percent of capacity, truncated, with a floor of 5 GiB (5 368 709 120 bytes). 100 GB and
    // 250 GB give 2 GB and 5 GB, both raised to the floor; 500 GB gives 10 GB.
    EXPECT_EQ(hysteresisRecovery(1000 * GB), 20 * GB);
    EXPECT_EQ(hysteresisRecovery(100 * GB), 5 * GiB);
    EXPECT_EQ(hysteresisRecovery(250 * GB), 5 * GiB);
    EXPECT_EQ(hysteresisRecovery(500 * GB), 10 * GB);
    EXPECT_EQ(hysteresisRecovery(1'000'000'000'049), 20'000'000'000); // the fraction is dropped
    EXPECT_EQ(hysteresisRecovery(0), 5 * GiB);
    EXPECT_EQ(hysteresisRecovery(-1), 5 * GiB);
}

} // namespace
