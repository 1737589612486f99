/*
 * Tests the store that keeps a timed list of storage readings in a JSON file in a temporary
 * folder. Each test builds a store over that folder and feeds it readings through record, or
 * writes the file directly first to set up a state. A second store built over the same folder
 * reads the file again, which shows what was saved. The tests cover spacing, retention, the sample
 * cap, the largest file read, schema preservation, rejected files and failed saves.
 */
#include "Persistence/StorageHistoryStore.h"
#include "Support/FileSizeLimit.h"
#include "Support/TemporaryFolder.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

const QDateTime start(QDate(2026, 5, 1), QTime(12, 0), QTimeZone::utc());

// Capacity stays at 1000 and only the available bytes and the date change, so each test controls
// time through the offset from start.
StorageSnapshot reading(qint64 secondsAfterStart, qint64 available = 100)
{
    return {"/", "Data", 1000, available, start.addSecs(secondsAfterStart)};
}

std::vector<QDateTime> datesOf(const std::vector<StorageHistorySample>& samples)
{
    std::vector<QDateTime> dates;
    for (const auto& sample : samples)
        dates.push_back(sample.date);
    return dates;
}

class StorageHistoryStoreTest : public ::testing::Test {
protected:
    std::unique_ptr<StorageHistoryStore> makeStore(int maximumSamples = 4000) const
    {
        // The tests treat 30 as the retention in days and 60.0 as the spacing in seconds: readings
        // 30 s apart replace the last sample, and readings 60 s apart are appended.
        return std::make_unique<StorageHistoryStore>(30, 60.0, maximumSamples, JsonFileStoreOptions{m_folder.path(), {}});
    }
    QString filePath() const { return m_folder.filePath("storage-history.json"); }
    // Encodes with the same coding the store reads, so a test can start from any state without
    // recording it.
    void writeFile(const StorageHistoryFile& file) const
    {
        const QJsonValue document = StorageHistoryFile::coding().encode(file);
        m_folder.write("storage-history.json", QJsonDocument(document.toObject()).toJson());
    }

    TemporaryFolder m_folder;
};

TEST_F(StorageHistoryStoreTest, ReadingsCloserThanTheSpacingReplaceTheLastSample)
{
    auto store = makeStore();
    // 30 days is 2,592,000 seconds.
    EXPECT_EQ(store->retention(), 30.0 * 86400);
    store->record(reading(0));
    EXPECT_EQ(datesOf(store->record(reading(30))), std::vector<QDateTime>{start.addSecs(30)});
    EXPECT_EQ(datesOf(store->record(reading(90))), (std::vector<QDateTime>{start.addSecs(30), start.addSecs(90)}));
    // A reading dated before the last one (the clock went back) replaces it too.
    EXPECT_EQ(datesOf(store->record(reading(10))), (std::vector<QDateTime>{start.addSecs(30), start.addSecs(10)}));
    // A fresh store reads the file, so each replacement above was also saved.
    EXPECT_EQ(datesOf(makeStore()->samples()), (std::vector<QDateTime>{start.addSecs(30), start.addSecs(10)}));
}

TEST_F(StorageHistoryStoreTest, SamplesOlderThanTheRetentionAreDropped)
{
    const qint64 thirtyDays = 30 * 86400;
    // At the new reading, the sample dated at start is exactly 30 days old and stays, while the
    // one a second earlier is dropped, so an age equal to the retention is kept.
    writeFile({1, {{start.addSecs(-1), 1, 1000}, {start, 2, 1000}}});
    const auto samples = makeStore()->record(reading(thirtyDays));
    EXPECT_EQ(datesOf(samples), (std::vector<QDateTime>{start, start.addSecs(thirtyDays)}));
}

TEST_F(StorageHistoryStoreTest, OldestSamplesGoBeyondTheMaximumCount)
{
    StorageHistoryFile full;
    // 4000 samples 300 s apart span about 13.9 days, well inside the retention, so only the count
    // can drop one.
    for (int index = 0; index < 4000; ++index)
        full.samples.push_back({start.addSecs(300 * index), index, 1000});
    writeFile(full);
    const auto samples = makeStore()->record(reading(300 * 4000));
    ASSERT_EQ(samples.size(), 4000u);
    EXPECT_EQ(samples.front().date, start.addSecs(300));
    EXPECT_EQ(samples.back().date, start.addSecs(300 * 4000));
}

TEST_F(StorageHistoryStoreTest, AFullHistoryIsFarBelowTheLargestFileReadAndAFileBeyondItIsNotRead)
{
    StorageHistoryFile full;
    for (int index = 0; index < 4000; ++index)
        full.samples.push_back({start.addSecs(300 * index), std::numeric_limits<qint64>::max() - index, std::numeric_limits<qint64>::max()});
    writeFile(full);
    const qint64 largestFile = StorageHistoryFile::coding().largestFile;
    EXPECT_LT(QFileInfo(filePath()).size() * 8, largestFile);
    EXPECT_EQ(makeStore()->samples().size(), 4000u);

    // Still valid JSON, padded past the bound.
    QFile file(filePath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    // Trailing spaces keep the JSON valid and make the file exactly one byte over the bound, so
    // the size alone causes the rejection.
    file.write(QByteArray(largestFile + 1 - file.size(), ' '));
    file.close();
    EXPECT_TRUE(makeStore()->samples().empty());
}

TEST_F(StorageHistoryStoreTest, SchemaVersionIsWrittenBackAsRead)
{
    // The schema version is not 1 here, and the file must still be read and keep it when saved.
    writeFile({7, {}});
    makeStore()->record(reading(0));
    EXPECT_EQ(makeStore()->samples().size(), 1u);
    QFile file(filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object().value("schemaVersion").toInteger(), 7);
}

TEST_F(StorageHistoryStoreTest, FileMissingAKeyStartsEmpty)
{
    m_folder.write("storage-history.json", R"({"samples": []})");
    EXPECT_TRUE(makeStore()->samples().empty());
    // The sample has no total-bytes key, and one bad sample makes the whole file unreadable.
    m_folder.write("storage-history.json", R"({"schemaVersion": 1, "samples": [{"date": "2026-05-01T12:00:00Z", "availableBytes": 1}]})");
    EXPECT_TRUE(makeStore()->samples().empty());
}

TEST_F(StorageHistoryStoreTest, FailedSaveReturnsOnlyTheNewSampleAndKeepsTheStoredOnes)
{
    auto store = makeStore();
    store->record(reading(0));
    store->record(reading(300));

    std::vector<StorageHistorySample> returned;
    {
        // Saves fail while this object lives, and the block ends it before the store is checked
        // again.
        FileSizeLimit limit(16);
        returned = store->record(reading(600, 42));
    }
    EXPECT_EQ(returned, std::vector<StorageHistorySample>{StorageHistorySample::from(reading(600, 42))});
    const std::vector<QDateTime> kept{start, start.addSecs(300)};
    EXPECT_EQ(datesOf(store->samples()), kept);
    EXPECT_EQ(datesOf(makeStore()->samples()), kept);
}

} // namespace
