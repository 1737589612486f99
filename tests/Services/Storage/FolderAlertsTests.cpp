/*
 * Tests FolderAlerts::alerts, which turns a watched folder, its dated size samples, a growth rule
 * and a clock into notification payloads. A table of cases edits a fresh folder, runs the alerts
 * and compares the payload identifiers in order. A second test checks the text and user info of
 * one growth alert. All times come from one fixed UTC instant, so results never depend on the real
 * clock.
 */
#include "Services/Storage/FolderAlerts.h"
#include "Support/ByteUnits.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QDateTime alertsNow(QDate(2026, 6, 1), QTime(12, 0), QTimeZone::utc());

// Dates a sample the given hours before alertsNow; for example, 20 hours gives 72000 seconds
// earlier.
SizeSample sizeHoursAgo(int hours, qint64 bytes)
{
    return {alertsNow.addSecs(-hours * 3600), bytes};
}

// Baseline folder with a last known size of 40 GiB; each case edits its own copy.
WatchedFolder folder()
{
    WatchedFolder folder;
    folder.id = QUuid(QStringLiteral("{0a0b0c0d-1111-2222-3333-444455556666}"));
    folder.displayName = QStringLiteral("Code");
    folder.path = QStringLiteral("/home/me/Code");
    folder.lastKnownSizeBytes = 40 * GiB;
    return folder;
}

QStringList identifiersOf(const std::vector<NotificationRequestPayload>& payloads)
{
    QStringList identifiers;
    for (const auto& payload : payloads)
        identifiers.append(payload.identifier);
    return identifiers;
}

TEST(FolderAlerts, SizeAlertFirstThenGrowthAlertEachOnlyWhenDue)
{
    // Each identifier is a kind prefix plus the folder id in upper case without braces.
    const QString size = "folder.threshold.0A0B0C0D-1111-2222-3333-444455556666";
    const QString growth = "folder.growth.0A0B0C0D-1111-2222-3333-444455556666";
    // The fast samples grow by 10 GiB within 20 hours, while the steady ones stay flat.
    const std::vector<SizeSample> fast{sizeHoursAgo(20, 30 * GiB), sizeHoursAgo(0, 40 * GiB)};
    const std::vector<SizeSample> steady{sizeHoursAgo(20, 40 * GiB), sizeHoursAgo(0, 40 * GiB)};
    // Fast only when counting a sample from before the window.
    const std::vector<SizeSample> fastLongAgo{sizeHoursAgo(25, 30 * GiB), sizeHoursAgo(20, 40 * GiB), sizeHoursAgo(0, 40 * GiB)};
    // These rules fire on 5 GiB of growth or on a 0.25 relative rise.
    const auto defaults = FolderAlerts::growthRule(5 * GiB, 0.25);

    // The expected list also fixes order, with the size alert before the growth alert.
    struct Case {
        const char* name;
        std::function<void(WatchedFolder&)> change;
        std::vector<SizeSample> samples;
        GrowthAlertSettings rule;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"no limits, steady", [](WatchedFolder&) {}, steady, defaults, {}},
        {"warning limit reached", [](WatchedFolder& f) { f.warningBytes = 40 * GiB; }, steady, defaults, {size}},
        {"critical limit reached", [](WatchedFolder& f) { f.criticalBytes = 1; }, steady, defaults, {size}},
        {"limit not reached", [](WatchedFolder& f) { f.warningBytes = 40 * GiB + 1; }, steady, defaults, {}},
        {"never sized", [](WatchedFolder& f) { f.warningBytes = 0; f.lastKnownSizeBytes.reset(); }, {}, defaults, {}},
        {"fast growth", [](WatchedFolder&) {}, fast, defaults, {growth}},
        {"both, size first", [](WatchedFolder& f) { f.warningBytes = GiB; }, fast, defaults, {size, growth}},
        {"growth alert off for the folder", [](WatchedFolder& f) { f.growthAlertEnabled = false; }, fast, defaults, {}},
        {"growth rule off at 0", [](WatchedFolder&) {}, fast, FolderAlerts::growthRule(0, 0.0), {}},
        {"only the relative rule", [](WatchedFolder&) {}, fast, FolderAlerts::growthRule(0, 0.25), {growth}},
        {"growth older than the day", [](WatchedFolder&) {}, fastLongAgo, defaults, {}},
        {"snoozed", [](WatchedFolder& f) { f.warningBytes = GiB; f.snoozedUntil = alertsNow.addSecs(1); }, fast, defaults, {}},
        {"snooze over", [](WatchedFolder& f) { f.warningBytes = GiB; f.snoozedUntil = alertsNow; }, fast, defaults, {size, growth}},
    };
    for (const auto& testCase : cases) {
        // A fresh folder per case keeps one case's edits out of the next.
        auto watched = folder();
        testCase.change(watched);
        // Streaming the name identifies which table row failed.
        EXPECT_EQ(identifiersOf(FolderAlerts::alerts(watched, testCase.samples, testCase.rule, alertsNow)), testCase.expected)
            << testCase.name;
    }
}

TEST(FolderAlerts, GrowthAlertTellsTheGrowthOverTheDay)
{
    // Only the 23 and 1 hour samples fall in the day, so growth is 16 minus 10, which is 6 GiB,
    // and the 30 hour sample is ignored.
    const auto alerts = FolderAlerts::alerts(folder(), {sizeHoursAgo(30, 1), sizeHoursAgo(23, 10 * GiB), sizeHoursAgo(1, 16 * GiB)},
        FolderAlerts::growthRule(5 * GiB, 0.25), alertsNow);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Code is growing fast");
    // 6 GiB is 6442450944 bytes, shown in decimal as 6.44 GB.
    EXPECT_EQ(alerts[0].body, "+6.44 GB in the last 24 hours.");
    EXPECT_EQ(alerts[0].userInfo.value("path"), "/home/me/Code");
    // The window stays at 24 hours with other thresholds.
    EXPECT_EQ(FolderAlerts::growthRule(1, 0.5).windowHours, 24);
}

} // namespace
