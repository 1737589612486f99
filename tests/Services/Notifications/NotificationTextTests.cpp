/*
 * Checks the user-facing texts of notification requests under a fixed US English locale. It covers
 * payloads built from storage snapshots and watched folders, preview payloads that mix live values
 * with samples, and the button titles for each kind. Each expectation compares a whole
 * NotificationRequestPayload, so kind, title, body, identifier, extra entries and delay must all
 * match.
 */
#include "Services/Notifications/NotificationPayloads.h"
#include "Services/Notifications/NotificationPreview.h"
#include "Support/ByteUnits.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Listed in enum order; expectPreviews and the action-title test rely on this length and order.
const std::vector<NotificationKind> everyKind{NotificationKind::storageWarning, NotificationKind::storageCritical,
    NotificationKind::watchedFolderThreshold, NotificationKind::growthAnomaly, NotificationKind::cleanupCompleted,
    NotificationKind::cleanupFailed};

class NotificationTextTest : public ::testing::Test {
protected:
    // Pins the default locale so numbers format the same on every machine, and restores the system
    // locale after each test.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

StorageSnapshot snapshot(qint64 available, const QString& volume = QStringLiteral("/home"))
{
    // Only availableCapacity and volumeName vary, and the bodies show the volume name, not the
    // path.
    return {.volumePath = "/", .volumeName = volume, .totalCapacity = 500'000'000'000, .availableCapacity = available,
        .measuredAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc())};
}

WatchedFolder projects()
{
    WatchedFolder folder;
    folder.id = QUuid(QStringLiteral("{6f1c2a9e-0b7d-4e3f-9a51-c2d4e6f80a1b}"));
    folder.displayName = QStringLiteral("Projects");
    folder.path = QStringLiteral("/home/me/Projects");
    folder.lastKnownSizeBytes = 212'000'000'000;
    return folder;
}

TEST_F(NotificationTextTest, StorageIncidentNamesItsLevelFreeSpaceAndWhatLooksReclaimable)
{
    // 38'200'000'000 free and 12'400'000'000 reclaimable read as 38.2 GB and 12.4 GB: decimal
    // units with three significant digits.
    const auto warning = NotificationPayloads::storageIncident(StorageLevel::warning, snapshot(38'200'000'000), 12'400'000'000);
    EXPECT_EQ(warning, (NotificationRequestPayload{NotificationKind::storageWarning, "Storage running low",
                           "38.2 GB free on /home. 12.4 GB looks reclaimable.", "storage.warning", {}, std::nullopt}));

    // Negative free space and negative reclaimable bytes both read as 0 bytes.
    const auto critical = NotificationPayloads::storageIncident(StorageLevel::critical, snapshot(-5, "Data"), -1);
    EXPECT_EQ(critical, (NotificationRequestPayload{NotificationKind::storageCritical, "Storage critically low",
                            "0 bytes free on Data. 0 bytes looks reclaimable.", "storage.critical", {}, std::nullopt}));
}

TEST_F(NotificationTextTest, FolderAlertsCarryTheFolderIdInUpperCaseAndItsPath)
{
    const auto size = NotificationPayloads::folderSizeAlert(projects());
    // The identifier appends the folder id in upper case to the kind's raw name, and the path
    // travels in the extra entries.
    EXPECT_EQ(size, (NotificationRequestPayload{NotificationKind::watchedFolderThreshold, "Projects is large", "~212 GB on disk.",
                        "folder.threshold.6F1C2A9E-0B7D-4E3F-9A51-C2D4E6F80A1B", {{"path", "/home/me/Projects"}}, std::nullopt}));

    // Growth is signed: positive values get +, negative values get -, and zero reads as 0 bytes
    // with no sign.
    const std::vector<std::pair<qint64, QString>> growths{
        {6'100'000'000, "+6.1 GB in the last 24 hours."},
        {-1'500'000'000, "-1.5 GB in the last 24 hours."},
        {0, "0 bytes in the last 24 hours."},
    };
    for (const auto& [growth, body] : growths) {
        const auto alert = NotificationPayloads::folderGrowthAlert(projects(), growth);
        EXPECT_EQ(alert, (NotificationRequestPayload{NotificationKind::growthAnomaly, "Projects is growing fast", body,
                             "folder.growth.6F1C2A9E-0B7D-4E3F-9A51-C2D4E6F80A1B", {{"path", "/home/me/Projects"}}, std::nullopt}));
    }
}

struct PreviewCase {
    NotificationKind kind;
    QString title;
    QString body;
    QString identifier;
};

// Requires one case per kind and compares each preview whole, with no extra entries and no delay.
void expectPreviews(const NotificationPreviewValues& values, const std::vector<PreviewCase>& cases)
{
    ASSERT_EQ(cases.size(), everyKind.size());
    for (const auto& expected : cases) {
        SCOPED_TRACE(toRaw(expected.kind).toStdString());
        const auto sample = NotificationPreview::payload(expected.kind, values);
        EXPECT_EQ(sample, (NotificationRequestPayload{expected.kind, expected.title, expected.body, expected.identifier, {}, std::nullopt}));
    }
}

TEST_F(NotificationTextTest, PreviewsWithoutLiveValuesUseTheSamples)
{
    // With empty values, every preview falls back to the sample volume, sizes and names.
    expectPreviews({}, {
        {NotificationKind::storageWarning, "Storage running low", "12.4 GB free on /. 3.22 GB looks reclaimable.", "storage.warning"},
        {NotificationKind::storageCritical, "Storage critically low", "12.4 GB free on /. 3.22 GB looks reclaimable.", "storage.critical"},
        {NotificationKind::watchedFolderThreshold, "Code is large", "~45.1 GB on disk.", "folder.threshold.preview"},
        {NotificationKind::growthAnomaly, "Code is growing fast", "+6.44 GB in the last 24 hours.", "folder.growth.preview"},
        {NotificationKind::cleanupCompleted, "Cleanup complete", "Reclaimed about 2.15 GB from checkout-service.", "cleanup.preview.completed"},
        {NotificationKind::cleanupFailed, "Cleanup stopped, work is safe", "The push was rejected. Nothing was deleted.", "cleanup.preview.failed"},
    });
}

TEST_F(NotificationTextTest, PreviewsTakeEveryLiveValueEvenAnEmptyLookingOne)
{
    // Zero free space is a reading, not a missing one; a real value never gives way to a sample.
    NotificationPreviewValues values{snapshot(0, "Data"), 12'400'000'000, "Projects", "tallowmere"};
    // Zero free space on Data replaces the sample. The folder size and growth still come from
    // samples, since these values carry none.
    expectPreviews(values, {
        {NotificationKind::storageWarning, "Storage running low", "0 bytes free on Data. 12.4 GB looks reclaimable.", "storage.warning"},
        {NotificationKind::storageCritical, "Storage critically low", "0 bytes free on Data. 12.4 GB looks reclaimable.", "storage.critical"},
        {NotificationKind::watchedFolderThreshold, "Projects is large", "~45.1 GB on disk.", "folder.threshold.preview"},
        {NotificationKind::growthAnomaly, "Projects is growing fast", "+6.44 GB in the last 24 hours.", "folder.growth.preview"},
        {NotificationKind::cleanupCompleted, "Cleanup complete", "Reclaimed about 2.15 GB from tallowmere.", "cleanup.preview.completed"},
        {NotificationKind::cleanupFailed, "Cleanup stopped, work is safe", "The push was rejected. Nothing was deleted.", "cleanup.preview.failed"},
    });

    // What looks reclaimable never reads below 3 GiB; a negative free space reads as zero.
    const std::vector<std::pair<qint64, QString>> reclaimable{
        {0, "3.22 GB"}, {-7, "3.22 GB"}, {3 * GiB - 1, "3.22 GB"}, {3 * GiB + 10'000'000, "3.23 GB"}};
    // Reclaimable bytes below 3 GiB, including 0 and negatives, all read as the 3 GiB floor, 3.22
    // GB. Going 10'000'000 bytes above it moves the text to 3.23 GB.
    for (const auto& [bytes, text] : reclaimable) {
        // Free space of -1 on Data shows the clamp to 0 bytes in every case.
        const auto sample = NotificationPreview::payload(NotificationKind::storageWarning, {snapshot(-1, "Data"), bytes, {}, {}});
        EXPECT_EQ(sample.body, "0 bytes free on Data. " + text + " looks reclaimable.");
    }
}

TEST_F(NotificationTextTest, ActionTitlesFollowTheCategoryOfEachKind)
{
    const QStringList storage{"Review cleanup", "Snooze 1 hour", "Snooze 1 day", "Ignore this incident"};
    const QStringList folder{"Open folder", "Review cleanup", "Snooze 1 day", "Ignore this incident"};
    const QStringList cleanup{"Review cleanup"};
    // One title list per kind in everyKind order; kinds within the same category share a list.
    const std::vector<QStringList> expected{storage, storage, folder, folder, cleanup, cleanup};
    for (std::size_t index = 0; index < everyKind.size(); ++index)
        EXPECT_EQ(NotificationPreview::actionTitles(everyKind[index]), expected[index]) << toRaw(everyKind[index]).toStdString();
}

} // namespace
