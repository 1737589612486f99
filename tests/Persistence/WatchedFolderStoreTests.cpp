/*
 * Tests the store that saves watched folders, their size samples and pinned worktree paths to one
 * JSON file. Each test works on a store that the fixture builds over a temporary folder, with a
 * manual clock shared through the options. Scan dates and sample ages therefore follow only the
 * clock's advances. Results are checked through the same store, through a second store that
 * re-reads the file, and through the raw JSON. recordScan returns a nested optional: an empty
 * outer value means the write failed, and an empty inner value means the identifier was unknown.
 */
#include "Persistence/WatchedFolderStore.h"
#include "Support/ByteUnits.h"
#include "Support/FileSizeLimit.h"
#include "Support/LogCapture.h"
#include "Support/TemporaryFolder.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Returns the file's inode. The tests compare it before and after a call to tell whether the file
// was replaced.
ino_t inodeOf(const QString& path)
{
    struct stat status{};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_ino;
}

class WatchedFolderStoreTest : public ::testing::Test {
protected:
    std::unique_ptr<WatchedFolderStore> makeStore() const
    {
        return std::make_unique<WatchedFolderStore>(JsonFileStoreOptions{m_folder.path(), m_clock});
    }
    QString filePath() const { return m_folder.filePath("watched-folders.json"); }
    QJsonObject storedDocument() const
    {
        QFile file(filePath());
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }
    // The scan is dated by the manual clock, so two scans differ in time only after an advance.
    DirectoryScanResult scan(qint64 bytes, QStringList unreadable = {}) const
    {
        return {.path = "/w", .totalBytes = bytes, .permissionErrorPaths = unreadable, .scannedAt = m_clock->now()};
    }

    TemporaryFolder m_folder;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 6, 1), QTime(9, 0), QTimeZone::utc()));
    // Members are built in declaration order, so the folder and the clock exist before this store
    // uses them.
    std::unique_ptr<WatchedFolderStore> m_store = makeStore();
};

TEST_F(WatchedFolderStoreTest, NothingIsWrittenBeforeTheFirstChange)
{
    EXPECT_TRUE(m_store->folders().empty());
    EXPECT_TRUE(m_store->samples("/anything").empty());
    EXPECT_TRUE(m_store->pinnedWorktreePaths().isEmpty());
    // Before any change, load gives a default file and nothing exists on disk.
    EXPECT_EQ(m_store->load(), WatchedFolderFile{});
    EXPECT_FALSE(QFile::exists(filePath()));
}

TEST_F(WatchedFolderStoreTest, AddingTheSamePathTwiceKeepsTheFirstFolder)
{
    // The trailing slash is dropped, and the display name is the last path component.
    const auto added = m_store->add("/home/ada/src/");
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->displayName, "src");
    EXPECT_EQ(added->path, "/home/ada/src");
    EXPECT_TRUE(added->isEnabled);
    EXPECT_TRUE(added->growthAlertEnabled);
    EXPECT_EQ(*added, (WatchedFolder{.id = added->id, .displayName = "src", .path = "/home/ada/src"}))
        << "no limits, no scan data, no snooze, no bookmark";
    EXPECT_FALSE(added->id.isNull());

    // Every write replaces the file by a new one, so an unchanged inode means nothing was written.
    const ino_t written = inodeOf(filePath());
    EXPECT_EQ(m_store->add("/home/ada/src"), added);
    // "./", "//" and a trailing slash standardize to the same path, so this also counts as a
    // repeat.
    EXPECT_EQ(m_store->add("/home/ada/./src//"), added);
    EXPECT_EQ(inodeOf(filePath()), written);
    EXPECT_EQ(makeStore()->folders(), std::vector<WatchedFolder>{*added});

    const auto second = m_store->add("/home/ada/work");
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(second->id, added->id);
    EXPECT_EQ(makeStore()->folders(), (std::vector<WatchedFolder>{*added, *second}));
}

TEST_F(WatchedFolderStoreTest, ScansKeepTheLastTwoSizesAndTheErrorNote)
{
    const auto folder = *m_store->add("/home/ada/src");
    // The last argument is the sample window in hours, as the windowing test below shows.
    auto first = m_store->recordScan(folder.id, scan(10 * GB), 24);
    ASSERT_TRUE(first.has_value() && first->has_value());
    EXPECT_EQ((*first)->lastKnownSizeBytes, 10 * GB);
    // A first scan has no earlier size, so the previous size stays empty.
    EXPECT_EQ((*first)->previousSizeBytes, std::nullopt);
    EXPECT_EQ((*first)->lastScanAt, m_clock->now());

    m_clock->advance(std::chrono::hours(1));
    auto second = m_store->recordScan(folder.id, scan(12 * GB, {"/a", "/b", "/c"}), 24);
    ASSERT_TRUE(second.has_value() && second->has_value());
    EXPECT_EQ((*second)->previousSizeBytes, 10 * GB);
    EXPECT_EQ((*second)->lastKnownSizeBytes, 12 * GB);
    // Three unreadable paths give a count of 3 in the note.
    EXPECT_EQ((*second)->lastScanError, "3 item(s) could not be read.");
    // The change is 12 GB minus 10 GB.
    EXPECT_EQ((*second)->changeSinceLastScan(), 2 * GB);

    m_clock->advance(std::chrono::hours(1));
    auto third = m_store->recordScan(folder.id, scan(12 * GB), 24);
    EXPECT_EQ((*third)->lastScanError, std::nullopt);
    // A scan with no unreadable paths clears the note, and the key is then left out of the JSON.
    EXPECT_FALSE(storedDocument()["folders"][0].toObject().contains("lastScanError"));
    EXPECT_EQ(makeStore()->folders().front(), **third);
    // Each scan appends one sample under the folder's path.
    EXPECT_EQ(makeStore()->samples("/home/ada/src").size(), 3u);
}

TEST_F(WatchedFolderStoreTest, AFailedScanSetsOnlyTheError)
{
    const auto folder = *m_store->add("/home/ada/src");
    const auto scanned = **m_store->recordScan(folder.id, scan(10 * GB), 24);
    // The failure note replaces only the error, and the sizes, scan date and samples stay as they
    // were.
    ASSERT_TRUE(m_store->recordScanFailure(folder.id, "The folder could not be read.").has_value());

    WatchedFolder expected = scanned;
    expected.lastScanError = "The folder could not be read.";
    EXPECT_EQ(makeStore()->folders(), std::vector<WatchedFolder>{expected});
    EXPECT_EQ(makeStore()->samples(folder.path), (std::vector<SizeSample>{{m_clock->now(), 10 * GB}}));
}

TEST_F(WatchedFolderStoreTest, SamplesOlderThanTheWindowGoAtTheNextScan)
{
    const auto folder = *m_store->add("/home/ada/src");
    const QDateTime start = m_clock->now();
    m_store->recordScan(folder.id, scan(1), 24);
    m_clock->advance(std::chrono::seconds(1));
    m_store->recordScan(folder.id, scan(2), 24);
    // The third scan comes 24 h 1 s after the first and exactly 24 h after the second.
    m_clock->advance(std::chrono::hours(24));
    // The first sample is now 24 hours and one second old, the second exactly 24 hours.
    m_store->recordScan(folder.id, scan(3), 24);
    // Only samples older than 24 hours are dropped, so the second sample, exactly 24 hours old,
    // stays.
    EXPECT_EQ(makeStore()->samples(folder.path),
              (std::vector<SizeSample>{{start.addSecs(1), 2}, {m_clock->now(), 3}}));
}

TEST_F(WatchedFolderStoreTest, UnknownIdentifiersChangeNothingButStillWrite)
{
    const auto folder = *m_store->add("/home/ada/src");
    m_store->recordScan(folder.id, scan(5), 24);
    const WatchedFolderFile before = makeStore()->load();
    const QUuid unknown = QUuid::createUuid();

    const auto scanned = m_store->recordScan(unknown, scan(9), 24);
    ASSERT_TRUE(scanned.has_value());
    // The outer value is set, so the write went through, but no folder matched and the inner value
    // is empty.
    EXPECT_EQ(*scanned, std::nullopt);
    ASSERT_TRUE(m_store->recordScanFailure(unknown, "gone").has_value());
    ASSERT_TRUE(m_store->remove(unknown).has_value());
    // None of the three calls with the unknown identifier changed the saved content.
    EXPECT_EQ(makeStore()->load(), before);
}

TEST_F(WatchedFolderStoreTest, RemovingAFolderDropsItsSamplesButNotThePins)
{
    const auto kept = *m_store->add("/home/ada/work");
    const auto removed = *m_store->add("/home/ada/src");
    m_store->recordScan(kept.id, scan(1), 24);
    m_store->recordScan(removed.id, scan(2), 24);
    // The pin lies under the removed folder, yet removing the folder leaves it.
    m_store->setPinned(true, "/home/ada/src/wt-a");

    ASSERT_TRUE(m_store->remove(removed.id).has_value());
    const auto stored = makeStore();
    EXPECT_EQ(stored->folders().size(), 1u);
    EXPECT_EQ(stored->folders().front().id, kept.id);
    EXPECT_TRUE(stored->samples("/home/ada/src").empty());
    EXPECT_EQ(stored->samples("/home/ada/work").size(), 1u);
    EXPECT_EQ(stored->pinnedWorktreePaths(), QSet<QString>{"/home/ada/src/wt-a"});
}

TEST_F(WatchedFolderStoreTest, PinsAreKeptOnceInOrderAndComparedAsGiven)
{
    m_store->setPinned(true, "/w/b");
    m_store->setPinned(true, "/w/a");
    // Pins are compared as exact strings, so this repeat is ignored while "/w/a/" below counts as
    // a new pin.
    m_store->setPinned(true, "/w/b");
    m_store->setPinned(true, "/w/a/");
    // Unpinning a path that was never pinned changes nothing.
    m_store->setPinned(false, "/w/missing");
    // Pins keep the order in which they were first added.
    EXPECT_EQ(makeStore()->load().pinnedWorktreePaths, (QStringList{"/w/b", "/w/a", "/w/a/"}));
    m_store->setPinned(false, "/w/a");
    EXPECT_EQ(makeStore()->pinnedWorktreePaths(), (QSet<QString>{"/w/b", "/w/a/"}));
}

TEST_F(WatchedFolderStoreTest, UpdateReplacesTheFolderWithTheSameIdentity)
{
    auto folder = *m_store->add("/home/ada/src");
    folder.warningBytes = 5 * GB;
    folder.snoozedUntil = m_clock->now().addSecs(3600);
    // The folder is matched by its id, and every field given here replaces the stored one.
    ASSERT_TRUE(m_store->update(folder).has_value());
    EXPECT_EQ(makeStore()->folders(), std::vector<WatchedFolder>{folder});
}

TEST_F(WatchedFolderStoreTest, StoredDocumentRoundTripsWithEveryKey)
{
    const auto folder = *m_store->add("/home/ada/src");
    m_store->recordScan(folder.id, scan(7), 24);
    m_store->setPinned(true, "/home/ada/src/wt");
    const QJsonObject document = storedDocument();
    // The keys come back sorted, as QJsonObject keeps them.
    EXPECT_EQ(document.keys(), (QStringList{"folders", "pinnedWorktreePaths", "samples", "schemaVersion"}));
    EXPECT_EQ(document["schemaVersion"].toInteger(), 1);
    EXPECT_EQ(document["samples"]["/home/ada/src"][0].toObject(),
              (QJsonObject{{"date", "2026-06-01T09:00:00Z"}, {"bytes", 7}}));
    const auto coding = WatchedFolderFile::coding();
    // Decoding the raw document gives the same file the store loads.
    EXPECT_EQ(coding.decode(document), m_store->load());
}

TEST_F(WatchedFolderStoreTest, AFileMissingAKeyOrWithABadFolderIsSetAsideAndTheStoreStartsEmpty)
{
    const QJsonObject valid = WatchedFolderFile::coding().encode(WatchedFolderFile{}).toObject();
    QJsonObject badFolder = valid;
    badFolder["folders"] = QJsonArray{QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                                  {"displayName", "src"}, {"path", "/src"}, {"growthAlertEnabled", true}}};
    QJsonObject badSamples = valid;
    // This sample has a date but no byte count.
    badSamples["samples"] = QJsonObject{{"/src", QJsonArray{QJsonObject{{"date", "2026-06-01T09:00:00Z"}}}}};
    std::vector<QJsonObject> unreadable{badFolder, badSamples};
    for (const char* key : {"schemaVersion", "folders", "samples", "pinnedWorktreePaths"}) {
        QJsonObject missing = valid;
        missing.remove(key);
        unreadable.push_back(missing);
    }
    for (const auto& document : unreadable) {
        TemporaryFolder folder;
        folder.write("watched-folders.json", QJsonDocument(document).toJson());
        // Each rejected file must log exactly one critical message.
        LogCapture log("com.tallowmere.app.persistence");
        // Each document gets a temporary folder of its own, so the file set aside by one case does
        // not affect the next.
        WatchedFolderStore store(JsonFileStoreOptions{folder.path(), m_clock});
        EXPECT_TRUE(store.folders().empty()) << QJsonDocument(document).toJson().toStdString();
        EXPECT_EQ(log.messages(QtCriticalMsg).size(), 1);
        ASSERT_TRUE(store.add("/home/ada/src").has_value());
        // After the first write, the folder holds the new file and the set-aside unreadable one.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2) << "the unreadable file is kept aside";
    }
}

TEST_F(WatchedFolderStoreTest, AFailedWriteLeavesFileAndMemoryAsTheyWere)
{
    const auto folder = *m_store->add("/home/ada/src");
    const WatchedFolderFile before = m_store->load();
    {
        // While the limit lives, each save fails, and each call returns an empty value.
        FileSizeLimit limit(16);
        EXPECT_FALSE(m_store->add("/home/ada/work").has_value());
        EXPECT_FALSE(m_store->recordScan(folder.id, scan(1), 24).has_value());
        EXPECT_FALSE(m_store->setPinned(true, "/w").has_value());
    }
    // Neither memory nor the file holds the refused changes.
    EXPECT_EQ(m_store->load(), before);
    EXPECT_EQ(makeStore()->load(), before);
}

} // namespace
