#include "Services/Storage/FolderAlerts.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr qint64 GiB = 1'073'741'824;
const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), QTimeZone::utc());

SizeSample hoursAgo(int hours, qint64 bytes)
{
    return {now.addSecs(-hours * 3600), bytes};
}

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
    const QString size = "folder.threshold.0A0B0C0D-1111-2222-3333-444455556666";
    const QString growth = "folder.growth.0A0B0C0D-1111-2222-3333-444455556666";
    const std::vector<SizeSample> fast{hoursAgo(20, 30 * GiB), hoursAgo(0, 40 * GiB)};
    const std::vector<SizeSample> steady{hoursAgo(20, 40 * GiB), hoursAgo(0, 40 * GiB)};
    // Fast only when counting a sample from before the window.
    const std::vector<SizeSample> fastLongAgo{hoursAgo(25, 30 * GiB), hoursAgo(20, 40 * GiB), hoursAgo(0, 40 * GiB)};
    const auto defaults = FolderAlerts::growthRule(5 * GiB, 0.25);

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
        {"snoozed", [](WatchedFolder& f) { f.warningBytes = GiB; f.snoozedUntil = now.addSecs(1); }, fast, defaults, {}},
        {"snooze over", [](WatchedFolder& f) { f.warningBytes = GiB; f.snoozedUntil = now; }, fast, defaults, {size, growth}},
    };
    for (const auto& testCase : cases) {
        auto watched = folder();
        testCase.change(watched);
        EXPECT_EQ(identifiersOf(FolderAlerts::alerts(watched, testCase.samples, testCase.rule, now)), testCase.expected)
            << testCase.name;
    }
}

TEST(FolderAlerts, GrowthAlertTellsTheGrowthOverTheDay)
{
    const auto alerts = FolderAlerts::alerts(folder(), {hoursAgo(30, 1), hoursAgo(23, 10 * GiB), hoursAgo(1, 16 * GiB)},
        FolderAlerts::growthRule(5 * GiB, 0.25), now);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Code is growing fast");
    EXPECT_EQ(alerts[0].body, "+6.44 GB in the last 24 hours.");
    EXPECT_EQ(alerts[0].userInfo.value("path"), "/home/me/Code");
    EXPECT_EQ(FolderAlerts::growthRule(1, 0.5).windowHours, 24);
}

} // namespace
