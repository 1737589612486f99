/*
 * Tests CleanupReceiptStore, which keeps cleanup receipts as a JSON array in cleanup-receipts.json
 * under its data folder. The fixture builds each store over a temporary folder and a ManualClock
 * fixed at ten. Every makeStore call reads the file afresh, so rereading shows what reached disk.
 * storedOrder reads the raw file, which separates the stored order from the newest-first order
 * that all() returns. The cases cover the first append, replacement by id, ordering, setting aside
 * an unreadable file, failed writes, and the interrupted outcome.
 */
#include "Services/Cleanup/CleanupReceiptStore.h"
#include "Support/FileContents.h"
#include "Support/FileSizeLimit.h"
#include "Support/LogCapture.h"
#include "Support/TemporaryFolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Serves both as the clock's time and as the default receipt date; its UTC form 20260314T100000Z
// names the set-aside file below.
const QDateTime ten(QDate(2026, 3, 14), QTime(10, 0), QTimeZone::utc());

// Each call gives the receipt a new random id, so only reappending the same object replaces an
// existing entry.
CleanupReceipt receipt(const QString& repository, const QDateTime& date)
{
    return {
        .id = QUuid::createUuid(),
        .date = date,
        .repositoryName = repository,
        .repositoryRoot = "/src/" + repository,
        .worktreePath = "/src/" + repository + "-wt/feature",
        .originalBranch = "feature",
        .safety = WorktreeSafety::cleanMerged,
        .sizeBeforeBytes = 2048,
        .recoveryVaultPaths = {"/vault/x/.env"},
        .removalSucceeded = true,
        .reclaimedBytes = 2048,
        .finalStage = CleanupStage::completed,
        .outcome = CleanupOutcome::succeeded,
    };
}

QStringList repositories(const std::vector<CleanupReceipt>& receipts)
{
    QStringList names;
    for (const auto& stored : receipts)
        names.append(stored.repositoryName);
    return names;
}

class CleanupReceiptStoreTest : public ::testing::Test {
protected:
    // The fixture does not create this folder; the first append does.
    QString directory() const { return m_folder.filePath("data/Tallowmere"); }
    QString filePath() const { return directory() + "/cleanup-receipts.json"; }
    // Every store shares one clock, so a new store reads the same file at the same moment.
    CleanupReceiptStore makeStore() const { return CleanupReceiptStore(JsonFileStoreOptions{directory(), m_clock}); }
    // The receipts as a fresh store reads them from disk, in stored order.
    QStringList storedOrder() const
    {
        QStringList names;
        for (const auto& value : QJsonDocument::fromJson(contents(filePath())).array())
            names.append(value.toObject().value("repositoryName").toString());
        return names;
    }

    TemporaryFolder m_folder;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>(ten);
};

TEST_F(CleanupReceiptStoreTest, FirstAppendCreatesTheFolderAndAPrettySortedArray)
{
    auto store = makeStore();
    EXPECT_TRUE(store.all().empty());
    EXPECT_FALSE(QFileInfo::exists(directory())) << "reading creates nothing";

    const CleanupReceipt first = receipt("harbor", ten);
    store.append(first);

    const QByteArray text = contents(filePath());
    // The four-space indentation shows pretty printing, and "date" comes first because the keys
    // are sorted.
    ASSERT_TRUE(text.startsWith("[\n    {\n        \"date\": \"2026-03-14T10:00:00Z\",\n")) << text.constData();
    QStringList keys;
    // Lines indented eight spaces hold the receipt's own keys; mid(9, …) takes the text between
    // the quote at column 8 and the next quote.
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith("        \""))
            keys.append(QString::fromUtf8(line.mid(9, line.indexOf('"', 9) - 9)));
    QStringList sorted = keys;
    sorted.sort();
    EXPECT_EQ(keys, sorted);
    // A present schemaVersion and an absent errorSummary show that optionals without a value are
    // not written.
    EXPECT_TRUE(keys.contains("schemaVersion") && !keys.contains("errorSummary")) << "absent optionals are left out";

    const auto reread = makeStore().all();
    ASSERT_EQ(reread.size(), 1u);
    EXPECT_EQ(reread.front(), first);
}

TEST_F(CleanupReceiptStoreTest, AppendingAKnownIdReplacesItAndMovesItToTheEnd)
{
    auto store = makeStore();
    CleanupReceipt a = receipt("a", ten);
    store.append(a);
    store.append(receipt("b", ten));
    a.repositoryName = "a, again";
    a.errorSummary = QStringLiteral("Push rejected");
    // This has the same id as the first append, so it replaces that entry and moves to the end, as
    // the stored order shows.
    store.append(a);

    EXPECT_EQ(storedOrder(), (QStringList{"b", "a, again"}));
    const auto reread = makeStore().all();
    ASSERT_EQ(reread.size(), 2u);
    EXPECT_EQ(reread.back(), a);
}

TEST_F(CleanupReceiptStoreTest, AllIsNewestFirstAndKeepsStoredOrderForEqualDates)
{
    auto store = makeStore();
    store.append(receipt("ten", ten));
    store.append(receipt("twelve", ten.addSecs(7200)));
    store.append(receipt("eleven", ten.addSecs(3600)));
    // This shares its date with the line above: all() sorts newest first and keeps the stored
    // order among equal dates.
    store.append(receipt("eleven, later stored", ten.addSecs(3600)));

    const QStringList expected{"twelve", "eleven", "eleven, later stored", "ten"};
    EXPECT_EQ(repositories(store.all()), expected);
    EXPECT_EQ(repositories(makeStore().all()), expected);
    // The file itself keeps plain append order.
    EXPECT_EQ(storedOrder(), (QStringList{"ten", "twelve", "eleven", "eleven, later stored"}));
}

TEST_F(CleanupReceiptStoreTest, AnUnreadableFileIsSetAsideNotOverwritten)
{
    // One receipt of an unknown outcome makes the whole history unreadable.
    const QByteArray history = R"([{"id": "9F8E7D6C-5B4A-4392-8170-6F5E4D3C2B1A", "outcome": "exploded"}])";
    m_folder.write("data/Tallowmere/cleanup-receipts.json", history);
    LogCapture log("com.tallowmere.app.persistence");

    auto store = makeStore();
    // A decode failure yields an empty history and exactly one critical log line.
    EXPECT_TRUE(store.all().empty());
    ASSERT_EQ(log.messages(QtCriticalMsg).size(), 1);
    EXPECT_TRUE(log.messages(QtCriticalMsg).front().startsWith("Failed to decode cleanup-receipts.json: "));

    store.append(receipt("new", ten));
    // The unreadable file is renamed with the clock's time rather than overwritten, and the new
    // array starts fresh.
    EXPECT_EQ(contents(filePath() + ".unreadable-20260314T100000Z"), history);
    EXPECT_EQ(storedOrder(), QStringList{"new"});
}

TEST_F(CleanupReceiptStoreTest, AFailedWriteIsLoggedAsAnErrorAndLeavesTheHistoryAsItWas)
{
    {
        // The application's folder cannot be created: a file stands in its place.
        m_folder.write("data/Tallowmere", "not a folder");
        LogCapture log("com.tallowmere.app.persistence");
        auto store = makeStore();
        store.append(receipt("lost", ten));
        EXPECT_TRUE(store.all().empty());
        const QStringList errors = log.messages(QtCriticalMsg);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.front().startsWith("Failed to store the cleanup receipt ")) << errors.front().toStdString();
        // Removing the blocking file lets the next block start from an empty history.
        QFile::remove(m_folder.filePath("data/Tallowmere"));
    }
    {
        // The file cannot grow: the stored history stays whole.
        auto store = makeStore();
        store.append(receipt("kept", ten));
        const QByteArray before = contents(filePath());
        LogCapture log("com.tallowmere.app.persistence");
        {
            // The size limit equals the current file's length, so writing the longer array fails;
            // the limit is lifted at the closing brace, before the checks.
            FileSizeLimit limit(static_cast<rlim_t>(before.size()));
            store.append(receipt("too much", ten.addSecs(60)));
        }
        EXPECT_EQ(log.messages(QtCriticalMsg).size(), 1);
        // The receipt whose write failed is not kept in memory either.
        EXPECT_EQ(repositories(store.all()), QStringList{"kept"});
        EXPECT_EQ(contents(filePath()), before);
    }
}

TEST_F(CleanupReceiptStoreTest, AnInterruptedReceiptSitsBesideOlderOnesAndEveryOneReads)
{
    // A history written before runs could be interrupted: every outcome it knew.
    {
        CleanupReceiptStore older = makeStore();
        for (const CleanupOutcome outcome : {CleanupOutcome::succeeded, CleanupOutcome::failed, CleanupOutcome::partiallyCompleted}) {
            // toRaw(outcome) names each receipt after its outcome, so the repository list reads as
            // outcomes.
            CleanupReceipt stored = receipt(toRaw(outcome), ten);
            stored.outcome = outcome;
            EXPECT_TRUE(older.append(stored));
        }
    }
    CleanupReceipt interrupted = receipt("interrupted", ten.addSecs(60));
    interrupted.outcome = CleanupOutcome::interrupted;
    interrupted.finalStage = CleanupStage::pushing;
    CleanupReceiptStore store = makeStore();
    EXPECT_TRUE(store.append(interrupted));
    EXPECT_TRUE(store.contains(interrupted.id));

    // "interrupted" comes first because it is dated a minute later; the three older receipts share
    // ten and keep their stored order.
    EXPECT_EQ(repositories(makeStore().all()),
              (QStringList{"interrupted", "succeeded", "failed", "partiallyCompleted"}));
    EXPECT_EQ(makeStore().all().front(), interrupted);
    EXPECT_TRUE(contents(filePath()).contains("\"outcome\": \"interrupted\""));
}

} // namespace
