/*
 * Tests the state WatchedFolder derives: its level against optional warning and critical limits,
 * its snooze check, the change between its last two scans, and its file URL. It also tests the
 * JSON forms of WatchedFolder and SizeSample, and the growth alert defaults. The folder helper
 * varies only the size and the two limits around a fresh id, so each level case isolates one rule.
 * Stored forms leave absent optionals out, and reading rejects missing required keys and wrongly
 * typed values while ignoring unknown keys.
 */
#include "Models/GrowthAlertSettings.h"
#include "Models/SizeSample.h"
#include "Models/WatchedFolder.h"
#include "Support/ByteUnits.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// A fixed UTC instant, so the snooze and date-encoding checks never depend on the running clock.
const QDateTime now(QDate(2026, 6, 1), QTime(9, 0), QTimeZone::utc());

WatchedFolder folder(std::optional<qint64> size, std::optional<qint64> warning, std::optional<qint64> critical)
{
    return {.id = QUuid::createUuid(), .displayName = "src", .path = "/home/ada/src",
            .warningBytes = warning, .criticalBytes = critical, .lastKnownSizeBytes = size};
}

TEST(WatchedFolder, LevelComparesTheLastSizeWithEachPresentLimitCriticalFirst)
{
    using enum StorageLevel;
    // Critical is checked before warning, and each limit applies only when both it and the last
    // size are present; a size equal to a limit reaches it. With no size the folder is normal. A
    // warning limit above critical cannot hide a critical hit, and a limit of 0 or -1 is reached
    // by a size of 0.
    const struct { std::optional<qint64> size, warning, critical; StorageLevel level; } cases[] = {
        {std::nullopt, 0, 0, normal},                   // never scanned
        {10 * GiB, 5 * GiB, 10 * GiB, critical},        // at the limit counts
        {10 * GiB, 5 * GiB, 20 * GiB, warning},
        {10 * GiB, std::nullopt, std::nullopt, normal},
        {10 * GiB, std::nullopt, 20 * GiB, normal},     // below critical, no warning limit
        {15 * GiB, 20 * GiB, 10 * GiB, critical},       // warning above critical
        {0, std::nullopt, 0, critical},                 // a limit of 0 is reached by every size
        {0, -1, std::nullopt, warning},
    };
    for (const auto& c : cases)
        EXPECT_EQ(folder(c.size, c.warning, c.critical).level(), c.level)
            << c.size.value_or(-99) << " " << c.warning.value_or(-99) << " " << c.critical.value_or(-99);
}

// isSnoozed holds only while snoozedUntil is strictly later than the given time; an unset, past or
// equal time does not count.
TEST(WatchedFolder, SnoozedOnlyUntilStrictlyAfterNow)
{
    WatchedFolder snoozed = folder(std::nullopt, std::nullopt, std::nullopt);
    EXPECT_FALSE(snoozed.isSnoozed(now));
    snoozed.snoozedUntil = now.addSecs(-1);
    EXPECT_FALSE(snoozed.isSnoozed(now));
    snoozed.snoozedUntil = now;
    EXPECT_FALSE(snoozed.isSnoozed(now));
    snoozed.snoozedUntil = now.addSecs(3600);
    EXPECT_TRUE(snoozed.isSnoozed(now));
}

// changeSinceLastScan is the last size minus the previous one and needs both. 12 GiB after 10 GiB
// gives +2 GiB, and 9 GiB after 10 GiB gives -1 GiB.
TEST(WatchedFolder, ChangeSinceLastScanNeedsTwoScansAndMayBeNegative)
{
    WatchedFolder scanned = folder(12 * GiB, std::nullopt, std::nullopt);
    EXPECT_EQ(scanned.changeSinceLastScan(), std::nullopt);
    scanned.previousSizeBytes = 10 * GiB;
    EXPECT_EQ(scanned.changeSinceLastScan(), 2 * GiB);
    scanned.lastKnownSizeBytes = 9 * GiB;
    EXPECT_EQ(scanned.changeSinceLastScan(), -GiB);
    // Hand-edited extremes stay within range.
    scanned.lastKnownSizeBytes = std::numeric_limits<qint64>::min();
    scanned.previousSizeBytes = 1;
    // The minimum minus 1 would overflow qint64, yet the result stays at the minimum, so the
    // subtraction is held within range rather than wrapping around.
    EXPECT_EQ(scanned.changeSinceLastScan(), std::numeric_limits<qint64>::min());
    // url() turns the stored path into a file URL.
    EXPECT_EQ(scanned.url(), QUrl("file:///home/ada/src"));
}

// QJsonDocument writes keys sorted with four-space indentation, so these exact bytes fix both the
// key set and the values. None of minimal's unset optionals appear in them.
TEST(WatchedFolder, StoredFormLeavesAbsentFieldsOutAndReadsBackEqual)
{
    const WatchedFolder minimal{.id = QUuid("{6F1D3A52-0B8E-4C35-9A1F-2D7E5B4C3A10}"), .displayName = "src",
                                .path = "/home/ada/src", .isEnabled = false, .growthAlertEnabled = true};
    const QByteArray expected = R"({
    "displayName": "src",
    "growthAlertEnabled": true,
    "id": "6F1D3A52-0B8E-4C35-9A1F-2D7E5B4C3A10",
    "isEnabled": false,
    "path": "/home/ada/src"
}
)";
    EXPECT_EQ(QJsonDocument(toJson(minimal)).toJson(), expected);
    EXPECT_EQ(watchedFolderFromJson(QJsonDocument::fromJson(expected).object()), minimal);

    WatchedFolder full = minimal;
    full.warningBytes = 5 * GiB;
    full.criticalBytes = 9'007'199'254'740'993; // beyond a double's exact range
    full.lastScanAt = now;
    full.lastKnownSizeBytes = 7;
    full.previousSizeBytes = 0;
    full.lastScanError = "3 item(s) could not be read.";
    full.snoozedUntil = now.addDays(1);
    // The bookmark bytes include a zero byte and a 0xff byte, so they are stored as base64 text,
    // as the check below confirms.
    full.bookmarkData = QByteArray("\x00\xff bookmark", 11);
    const QJsonObject json = toJson(full);
    // Dates are written in UTC ISO form with a trailing Z.
    EXPECT_EQ(json.value("lastScanAt"), "2026-06-01T09:00:00Z");
    EXPECT_EQ(json.value("bookmarkData"), QString::fromLatin1(full.bookmarkData->toBase64()));
    // Passing the object through text and back shows that every optional survives serialization,
    // including the critical limit above 2^53.
    EXPECT_EQ(watchedFolderFromJson(QJsonDocument::fromJson(QJsonDocument(json).toJson()).object()), full);
}

// Each of the five listed keys is required. Each wrong pair replaces a value with one of the wrong
// type or format, and any one of them rejects the whole folder.
TEST(WatchedFolder, ReadingRequiresTheFiveFieldsAndValidValues)
{
    const QJsonObject json = toJson(folder(1, std::nullopt, std::nullopt));
    for (const char* key : {"id", "displayName", "path", "isEnabled", "growthAlertEnabled"}) {
        QJsonObject missing = json;
        missing.remove(key);
        EXPECT_FALSE(watchedFolderFromJson(missing).has_value()) << key;
    }
    const std::pair<const char*, QJsonValue> wrong[] = {
        {"id", "not-a-uuid"}, {"isEnabled", 1}, {"lastScanAt", "yesterday"},
        {"lastKnownSizeBytes", "12"}, {"bookmarkData", "%%%"}, {"warningBytes", 1.5},
    };
    for (const auto& [key, value] : wrong) {
        QJsonObject broken = json;
        broken.insert(key, value);
        EXPECT_FALSE(watchedFolderFromJson(broken).has_value()) << key;
    }
    QJsonObject extra = json;
    extra.insert("colour", "blue");
    // A null lastScanError reads as absent, giving the same folder as when the key is missing.
    extra.insert("lastScanError", QJsonValue::Null);
    ASSERT_TRUE(watchedFolderFromJson(json).has_value());
    EXPECT_EQ(watchedFolderFromJson(extra), watchedFolderFromJson(json)) << "extra keys are ignored, null is absent";
}

// A sample is stored as a date string plus a byte count, and reading fails if either key is
// missing.
TEST(SizeSample, BothKeysAreRequired)
{
    const SizeSample sample{now, 5 * GiB};
    const QJsonObject json = toJson(sample);
    EXPECT_EQ(json, (QJsonObject{{"date", "2026-06-01T09:00:00Z"}, {"bytes", 5 * GiB}}));
    EXPECT_EQ(sizeSampleFromJson(json), sample);
    EXPECT_FALSE(sizeSampleFromJson({{"date", "2026-06-01T09:00:00Z"}}).has_value());
    EXPECT_FALSE(sizeSampleFromJson({{"bytes", 1}}).has_value());
}

// 5'368'709'120 is 5 × 2^30 bytes. The relative threshold is a quarter, and the window is 24
// hours.
TEST(GrowthAlertSettings, DefaultsAreFiveGibibytesAQuarterAndADay)
{
    const auto& defaults = GrowthAlertSettings::defaultSettings;
    EXPECT_EQ(defaults.absoluteBytes, 5'368'709'120);
    EXPECT_EQ(defaults.relativeFraction, 0.25);
    EXPECT_EQ(defaults.windowHours, 24);
}

} // namespace
