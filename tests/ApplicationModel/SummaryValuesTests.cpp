/*
 * Tests the pure SummaryValues functions: the storage level of a reading, the menu-bar
 * accessibility text and symbol, reclaimable bytes and the worktrees needing attention, and the
 * largest watched folder. freeBytes builds a 1000-byte snapshot with a chosen free amount.
 * withSafety builds a worktree whose path comes from its safety's raw name, so each one differs.
 * The level cases are parameterised and named after their `name` field.
 */
#include "ApplicationModel/SummaryValues.h"
#include "Shared/Formatting/ByteFormatting.h"

#include <gtest/gtest.h>

namespace {

// Only the total and free bytes are set; storageLevel is given nothing else from the snapshot.
StorageSnapshot freeBytes(qint64 available)
{
    StorageSnapshot snapshot;
    snapshot.totalCapacity = 1000;
    snapshot.availableCapacity = available;
    return snapshot;
}

Worktree withSafety(WorktreeSafety safety, qint64 size, bool pinned = false, bool main = false)
{
    Worktree worktree;
    // Using the raw safety name keeps paths distinct among the worktrees built below.
    worktree.path = QStringLiteral("/src/") + toRaw(safety);
    worktree.safety = safety;
    worktree.sizeBytes = size;
    worktree.isPinned = pinned;
    worktree.isMain = main;
    return worktree;
}

} // namespace

struct LevelCase {
    const char* name;
    // An empty optional stands for "no reading yet".
    std::optional<StorageSnapshot> storage;
    // The braces in the cases give the warning threshold first and the critical one second, as
    // "criticalOff" with {500, 0} shows.
    StorageThresholds thresholds;
    StorageLevel expected;
};

class StorageLevelOfAReading : public ::testing::TestWithParam<LevelCase> {};

// Levels drop only when free space is strictly below a threshold. For example, 99 < 100 is
// critical, while 100 against {500, 100} is only a warning.
TEST_P(StorageLevelOfAReading, ComparesStrictlyAndIgnoresThresholdsOfZeroOrLess)
{
    EXPECT_EQ(SummaryValues::storageLevel(GetParam().storage, GetParam().thresholds), GetParam().expected);
}

// "negativeOff" shows that thresholds of zero or less switch a level off; "negativeFree" shows
// that -5 is still below a critical threshold of 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, StorageLevelOfAReading,
    ::testing::Values(LevelCase{"noReading", std::nullopt, {500, 100}, StorageLevel::normal},
                      LevelCase{"belowCritical", freeBytes(99), {500, 100}, StorageLevel::critical},
                      LevelCase{"atCriticalBelowWarning", freeBytes(100), {500, 100}, StorageLevel::warning},
                      LevelCase{"atCriticalAndWarning", freeBytes(100), {100, 100}, StorageLevel::normal},
                      LevelCase{"atWarning", freeBytes(500), {500, 100}, StorageLevel::normal},
                      LevelCase{"criticalOff", freeBytes(10), {500, 0}, StorageLevel::warning},
                      LevelCase{"negativeOff", freeBytes(10), {-1, -1}, StorageLevel::normal},
                      LevelCase{"negativeFree", freeBytes(-5), {0, 1}, StorageLevel::critical}),
    [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

TEST(SummaryValues, MenuBarSpeaksFreeSpaceAndLevelAndShowsADriveWhileHealthy)
{
    // Without a reading the text says storage is still being checked, whatever level is passed.
    EXPECT_EQ(SummaryValues::menuBarAccessibilityValue(std::nullopt, StorageLevel::normal),
              QStringLiteral("Tallowmere: checking storage"));
    EXPECT_EQ(SummaryValues::menuBarAccessibilityValue(freeBytes(2'000'000'000), StorageLevel::warning),
              QStringLiteral("Tallowmere: ") + ByteFormatting::string(2'000'000'000) + QStringLiteral(" free, Low space"));
    // Negative free space is spoken as zero bytes.
    EXPECT_EQ(SummaryValues::menuBarAccessibilityValue(freeBytes(-1), StorageLevel::critical),
              QStringLiteral("Tallowmere: ") + ByteFormatting::string(0) + QStringLiteral(" free, Critically low"));
    // Only the part after the comma is compared, so the test does not depend on how 10 bytes are
    // formatted.
    EXPECT_EQ(SummaryValues::menuBarAccessibilityValue(freeBytes(10), StorageLevel::normal).section(QLatin1Char(','), 1),
              QStringLiteral(" Healthy"));

    EXPECT_EQ(SummaryValues::menuBarSymbolName(StorageLevel::normal), QStringLiteral("internaldrive"));
    EXPECT_EQ(SummaryValues::menuBarSymbolName(StorageLevel::warning), QStringLiteral("exclamationmark.triangle"));
    EXPECT_EQ(SummaryValues::menuBarSymbolName(StorageLevel::critical), QStringLiteral("exclamationmark.octagon"));
}

TEST(SummaryValues, ReclaimableBytesAndAttentionFollowTheDispositionAlone)
{
    const QList<Worktree> worktrees{
        withSafety(WorktreeSafety::cleanMerged, 10, /*pinned*/ true),   // safe to clean, pinned: counted
        withSafety(WorktreeSafety::remotelyPreserved, 20),              // preserved remotely
        withSafety(WorktreeSafety::dirtyTrackedChanges, 40),            // preserve first
        withSafety(WorktreeSafety::manualReview, 80),                   // needs review
        withSafety(WorktreeSafety::activeOrLocked, 160),                // in use: neither
        withSafety(WorktreeSafety::mainWorktree, 320, false, true),     // cannot clean: neither
    };
    // 10 + 20 = 30: the merged worktree counts even though it is pinned, and the remotely
    // preserved one counts too; the rest add nothing.
    EXPECT_EQ(SummaryValues::estimatedReclaimableBytes(worktrees), 30);
    const QList<Worktree> attention = SummaryValues::worktreesNeedingAttention(worktrees);
    // Only the dirty and the manual-review worktrees need attention, and they keep their input
    // order (40, then 80).
    ASSERT_EQ(attention.size(), 2);
    EXPECT_EQ(attention[0].sizeBytes, 40);
    EXPECT_EQ(attention[1].sizeBytes, 80);
    EXPECT_EQ(SummaryValues::estimatedReclaimableBytes({}), 0);
}

TEST(SummaryValues, LargestFolderIsTheFirstOfTheLargestKnownSize)
{
    const auto folder = [](const char* name, std::optional<qint64> size, bool enabled = true) {
        WatchedFolder folder;
        folder.id = QUuid::createUuid();
        folder.displayName = QString::fromLatin1(name);
        folder.lastKnownSizeBytes = size;
        folder.isEnabled = enabled;
        return folder;
    };
    // A folder that has never been sized is not a candidate.
    EXPECT_FALSE(SummaryValues::largestWatchedFolder({folder("never", std::nullopt)}));
    const auto largest = SummaryValues::largestWatchedFolder(
        {folder("small", 5), folder("never", std::nullopt), folder("first", 9, false), folder("second", 9)});
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->displayName, QStringLiteral("first"));
}
