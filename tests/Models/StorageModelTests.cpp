/*
 * Tests the storage value types: the available fraction of a volume snapshot and the snapshot's
 * strict JSON form. It also covers how warning and critical byte thresholds are normalized, and
 * the raw strings, titles and ordering of the storage level, threshold mode and threshold preset
 * enumerations. Raw-value checks use exact, case-sensitive strings, so any change to a stored
 * spelling fails here.
 */
#include "Models/StorageLevel.h"
#include "Models/StorageSnapshot.h"
#include "Models/StorageThresholds.h"
#include "Models/ThresholdMode.h"
#include "Models/ThresholdPreset.h"
#include "Shared/Formatting/ByteFormatting.h"
#include "Support/ByteUnits.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// availableFraction divides available by total only when total is positive. A zero or negative
// capacity gives 0 rather than a division, as the 0 and -10 rows show, and no available bytes give
// 0 as well.
TEST(StorageSnapshot, AvailableFractionIsZeroWithoutCapacity)
{
    const struct { qint64 total; qint64 available; double fraction; } cases[] = {
        {1000, 250, 0.25},
        {1000, 1000, 1.0},
        {0, 500, 0.0},
        {-10, 500, 0.0},
        {1, 0, 0.0},
    };
    for (const auto& c : cases) {
        const StorageSnapshot snapshot{.totalCapacity = c.total, .availableCapacity = c.available};
        EXPECT_DOUBLE_EQ(snapshot.availableFraction(), c.fraction) << c.total << " " << c.available;
    }
}

// The total capacity is one above 2^53, so the equality after decoding holds only if the value is
// read and written as an exact integer, never through a double.
TEST(StorageSnapshot, JsonRoundTripIsStrictAboutEveryKey)
{
    const StorageSnapshot snapshot{"/", "Data", 9'007'199'254'740'993, 42,
                                   QDateTime(QDate(2026, 3, 1), QTime(8, 30, 5), QTimeZone::utc())};
    QJsonObject json = toJson(snapshot);
    // QJsonObject::keys returns keys sorted, so this fixes the exact set of five stored keys.
    EXPECT_EQ(json.keys(), (QStringList{"availableCapacity", "measuredAt", "totalCapacity", "volumeName", "volumePath"}));
    EXPECT_EQ(storageSnapshotFromJson(json), snapshot);

    json.insert("unexpected", true);
    EXPECT_EQ(storageSnapshotFromJson(json), snapshot) << "extra keys are ignored";

    // Removing any single stored key makes decoding fail, while the extra key inserted above is
    // skipped.
    for (const QString& key : json.keys()) {
        if (key == "unexpected")
            continue;
        QJsonObject missing = json;
        missing.remove(key);
        EXPECT_FALSE(storageSnapshotFromJson(missing).has_value()) << key.toStdString();
    }
    QJsonObject wrongType = json;
    wrongType.insert("totalCapacity", "large");
    EXPECT_FALSE(storageSnapshotFromJson(wrongType).has_value());
}

// normalized keeps the warning as given. When critical is not below it, critical becomes half the
// warning by integer division: 10/10 GiB and 10/30 GiB both give 10/5 GiB, and 7/7 gives 7/3. A
// warning of -1 halves to 0, and 0/0 stays 0/0.
TEST(StorageThresholds, NormalizedKeepsCriticalBelowWarning)
{
    const struct { qint64 warning, critical, expectedWarning, expectedCritical; } cases[] = {
        {40 * GiB, 20 * GiB, 40 * GiB, 20 * GiB},
        {10 * GiB, 10 * GiB, 10 * GiB, 5 * GiB},
        {10 * GiB, 30 * GiB, 10 * GiB, 5 * GiB},
        {0, 0, 0, 0},
        {-1, 5, -1, 0},
        {7, 7, 7, 3},
    };
    for (const auto& c : cases) {
        const auto normalized = StorageThresholds{c.warning, c.critical}.normalized();
        EXPECT_EQ(normalized.warningBytes, c.expectedWarning) << c.warning << "/" << c.critical;
        EXPECT_EQ(normalized.criticalBytes, c.expectedCritical) << c.warning << "/" << c.critical;
    }
}

// Levels compare by severity, so the worse of two can be picked with an ordinary comparison.
// Parsing is case-sensitive, so the capitalized spelling is rejected.
TEST(StorageLevel, OrderedBySeverityWithExactRawValues)
{
    EXPECT_LT(StorageLevel::normal, StorageLevel::warning);
    EXPECT_LT(StorageLevel::warning, StorageLevel::critical);
    EXPECT_GT(StorageLevel::critical, StorageLevel::normal);
    EXPECT_FALSE(StorageLevel::warning < StorageLevel::warning);

    for (const auto level : {StorageLevel::normal, StorageLevel::warning, StorageLevel::critical})
        EXPECT_EQ(fromRaw<StorageLevel>(toRaw(level)), level);
    EXPECT_EQ(toRaw(StorageLevel::critical), "critical");
    EXPECT_EQ(title(StorageLevel::warning), "Low space");
    EXPECT_EQ(symbolName(StorageLevel::critical), "exclamationmark.octagon");
    EXPECT_FALSE(fromRaw<StorageLevel>("Critical").has_value());
}

// allThresholdModes yields the modes in this order, and parsing accepts only the exact lowercase
// raw strings; a capitalized or empty string gives nullopt.
TEST(ThresholdMode, RawValuesMatchExactly)
{
    std::vector<QString> raws;
    for (const auto mode : allThresholdModes)
        raws.push_back(toRaw(mode));
    EXPECT_EQ(raws, (std::vector<QString>{"smart", "percentage", "absolute"}));
    EXPECT_EQ(fromRaw<ThresholdMode>("percentage"), ThresholdMode::percentage);
    EXPECT_FALSE(fromRaw<ThresholdMode>("Smart").has_value());
    EXPECT_FALSE(fromRaw<ThresholdMode>("").has_value());
    EXPECT_EQ(title(ThresholdMode::absolute), "Fixed amount");
}

// Presets parse only from their own exact fractions. Even 0.1000001, just off a preset, is not
// one, and neither are zero, negative or out-of-range values. A preset's title is the formatted
// percentage of its fraction.
TEST(ThresholdPreset, OnlyTheFiveExactFractionsArePresets)
{
    EXPECT_EQ(thresholdPresetFromRaw(0.15), ThresholdPreset::fifteenPercent);
    for (const auto preset : allThresholdPresets)
        EXPECT_EQ(thresholdPresetFromRaw(toRaw(preset)), preset);
    for (const double other : {0.3, 0.1000001, 0.0, -0.05, 5.0})
        EXPECT_FALSE(thresholdPresetFromRaw(other).has_value()) << other;
    EXPECT_EQ(title(ThresholdPreset::twentyFivePercent), ByteFormatting::percentString(0.25));
}

} // namespace
