#include "Services/FileSystem/ChangedFolderRescan.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), QTimeZone::utc());

WatchedFolder folder(const QString& path, std::optional<int> scannedMinutesAgo)
{
    WatchedFolder folder;
    folder.id = QUuid::createUuid();
    folder.displayName = path.section('/', -1);
    folder.path = path;
    if (scannedMinutesAgo)
        folder.lastScanAt = now.addSecs(-*scannedMinutesAgo * 60);
    return folder;
}

QStringList pathsOf(const std::vector<WatchedFolder>& folders)
{
    QStringList paths;
    for (const auto& folder : folders)
        paths.append(folder.path);
    return paths;
}

TEST(ChangedFolderRescan, RescansChangedFoldersNotSizedWithinTheInterval)
{
    auto disabled = folder("/w/disabled", std::nullopt);
    disabled.isEnabled = false;
    auto snoozed = folder("/w/snoozed", std::nullopt);
    snoozed.snoozedUntil = now.addSecs(60);
    auto snoozeOver = folder("/w/snooze-over", std::nullopt);
    snoozeOver.snoozedUntil = now.addSecs(-60);
    const std::vector<WatchedFolder> folders{
        folder("/w/never", std::nullopt),
        folder("/w/recent", 10),
        folder("/w/exactly", 30),
        folder("/w/old", 90),
        disabled,
        snoozed,
        snoozeOver,
        folder("/w/unchanged", std::nullopt),
    };
    const QSet<QString> changed{"/w/never/src", "/w/recent/a", "/w/exactly", "/w/old/x/y", "/w/disabled/a", "/w/snoozed/a",
        "/w/snooze-over/a"};

    EXPECT_EQ(pathsOf(ChangedFolderRescan::foldersToRescan(folders, changed, 1800, now)),
        (QStringList{"/w/never", "/w/exactly", "/w/old", "/w/snooze-over"}));
    for (const double interval : {0.0, -60.0})
        EXPECT_EQ(pathsOf(ChangedFolderRescan::foldersToRescan(folders, changed, interval, now)),
            (QStringList{"/w/never", "/w/recent", "/w/exactly", "/w/old", "/w/snooze-over"}));
    EXPECT_TRUE(ChangedFolderRescan::foldersToRescan(folders, {}, 0, now).empty());

    // What the interval alone holds back, with the moment its interval ends.
    const auto heldBack = ChangedFolderRescan::foldersHeldBack(folders, changed, 1800, now);
    ASSERT_EQ(heldBack.size(), 1u);
    EXPECT_EQ(heldBack[0].folder.path, QStringLiteral("/w/recent"));
    EXPECT_EQ(heldBack[0].due, now.addSecs(20 * 60));
    for (const double interval : {0.0, -60.0})
        EXPECT_TRUE(ChangedFolderRescan::foldersHeldBack(folders, changed, interval, now).empty());
    EXPECT_TRUE(ChangedFolderRescan::foldersHeldBack(folders, {}, 1800, now).empty());
}

TEST(ChangedFolderRescan, AChangeConcernsOnlyTheFoldersThatHoldIt)
{
    const std::vector<WatchedFolder> folders{folder("/Users/a/dev", std::nullopt), folder("/Users/a/devices", std::nullopt),
        folder("/Users/b", std::nullopt)};
    // Whole path components: "/Users/a/dev" does not hold "/Users/a/devices".
    EXPECT_EQ(pathsOf(ChangedFolderRescan::foldersToRescan(folders, {"/Users/a/devices/cam"}, 1800, now)),
        QStringList{"/Users/a/devices"});
    EXPECT_EQ(pathsOf(ChangedFolderRescan::foldersToRescan(folders, {"/Users/a/dev/src/a.c"}, 1800, now)),
        QStringList{"/Users/a/dev"});
    EXPECT_EQ(pathsOf(ChangedFolderRescan::foldersToRescan(folders, {"/Users/a/dev"}, 1800, now)), QStringList{"/Users/a/dev"});
    EXPECT_TRUE(ChangedFolderRescan::foldersToRescan(folders, {"/Users/a"}, 1800, now).empty());
}

} // namespace
