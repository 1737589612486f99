/*
 * Tests the journal a cleanup run keeps of itself, and what a later start does with the records it
 * finds. CleanupRunRecordStore writes records to a JSON file in a data folder, keeps index and
 * worktree-entry snapshots as private files in a snapshot folder, and deletes those files when
 * their record is removed. The journal tests drive a whole run through CleanupRunFixture. They
 * read the store from progress callbacks and from a command interceptor to see what the record
 * says at each stage. The recovery tests save records by hand, change the worktree or repository
 * on disk, and call recoverInterruptedRuns to see which records wait, which are dropped, and what
 * receipt text each produces.
 */
#include "Services/Cleanup/Interrupted/CleanupRunJournal.h"
#include "Services/Cleanup/Interrupted/CleanupRunRecordStore.h"
#include "Services/Cleanup/Interrupted/CleanupRunRecovery.h"
#include "Services/Cleanup/Interrupted/InterruptedReceipt.h"
#include "Services/Cleanup/Interrupted/RecordedWorktreePresence.h"
#include "Shared/Foundation/Json.h"
#include "Support/CleanupRunFixture.h"
#include "Support/FileContents.h"
#include "Support/LogCapture.h"
#include "Support/TemporaryFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

// A fixed UTC instant used as every sample record's date and as the manual clock's time, so the
// stored date string and the name of a set-aside file are predictable.
const QDateTime recordDate(QDate(2026, 3, 14), QTime(10, 0), QTimeZone::utc());

// Fills the record with fixed values except the two ids, which are fresh on each call, so two
// samples are distinct entries in the store. Its paths point nowhere real, so tests that touch
// disk replace them.
CleanupRunRecord sampleRecord()
{
    CleanupRunRecord record;
    record.id = QUuid::createUuid();
    record.instanceID = QUuid::createUuid();
    record.date = recordDate;
    record.repositoryName = "orbit";
    record.repositoryRoot = "/src/orbit";
    record.worktreePath = "/src/orbit-wt/feature";
    record.originalBranch = "feature";
    // A 40-character string in the shape of a full SHA-1 commit id; it names no real commit.
    record.originalHeadSHA = QString(40, 'a');
    record.safety = WorktreeSafety::dirtyTrackedChanges;
    record.sizeBeforeBytes = 4096;
    record.remoteName = "origin";
    record.recoveryBranch = "tallowmere/recovery/feature-20260314";
    record.preservedCommitSHA = QString(40, 'b');
    record.pushed = true;
    record.recoveryVaultPaths = {"/vault/A/.env"};
    // Stored by name; the JSON check below expects exactly this stage's string.
    record.stage = CleanupStage::verifyingRemote;
    return record;
}

// A record of the fixture's worktree, with the file system it is on.
CleanupRunRecord recordOfWorktree(const CleanupRunFixture& f)
{
    CleanupRunRecord record = sampleRecord();
    record.repositoryRoot = f.repository;
    record.worktreePath = f.worktree;
    // The device lets recovery tell a worktree that was deleted from one whose drive is away.
    // Cases bump it by one to make the parent seem to be on another file system.
    record.worktreeDevice = folderDevice(f.worktree);
    return record;
}

// A record of a run cut short while pushing the fixture's work, committed on its recovery branch,
// on which the worktree stands.
CleanupRunRecord recordOfACommitBeingPushed(CleanupRunFixture& f)
{
    CleanupRunRecord record = recordOfWorktree(f);
    record.stage = CleanupStage::pushing;
    record.pushed = false;
    // The worktree moves onto the recovery branch before committing, so HEAD, that branch and
    // preservedCommitSHA all name the same real commit.
    f.git(f.worktree, {"switch", "--quiet", "--create", *record.recoveryBranch});
    f.writeWork();
    f.git(f.worktree, {"add", "--all"});
    f.git(f.worktree, {"commit", "--quiet", "--message", "preserved"});
    // Taken after the commit, so recovery finds this commit in the repository.
    record.preservedCommitSHA = f.head(f.worktree);
    return record;
}

// Uses lstat so a symbolic link reports its own mode, not its target's. The 07777 mask keeps the
// permission, setuid, setgid and sticky bits and drops the file type. A failed lstat gives 0,
// which never equals an expected 0700 or 0600, so a missing path fails the check.
unsigned permissionBitsOf(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}

// Each test gets its own temporary folder. Building a second store with makeStore reads only what
// is on disk, so it checks that writes persisted.
class CleanupRunRecordStoreTest : public ::testing::Test {
protected:
    QString directory() const { return m_folder.filePath("data/Tallowmere"); }
    QString filePath() const { return directory() + "/cleanup-runs.json"; }
    CleanupRunRecordStore makeStore() const { return CleanupRunRecordStore(JsonFileStoreOptions{directory(), m_clock}); }

    TemporaryFolder m_folder;
    // The store reads this clock, for example when it names a file it sets aside.
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>(recordDate);
};

TEST_F(CleanupRunRecordStoreTest, RecordsAreStoredReplacedAndRemovedInTheStoresConventions)
{
    const CleanupRunRecord first = sampleRecord();
    CleanupRunRecord second = sampleRecord();
    second.repositoryName = "second";
    second.preservedCommitSHA.reset();
    {
        CleanupRunRecordStore store = makeStore();
        ASSERT_TRUE(store.save(first));
        ASSERT_TRUE(store.save(second));
        // Saving the same id again replaces its entry instead of appending, and second keeps its
        // place after first.
        second.stage = CleanupStage::pushing;
        ASSERT_TRUE(store.save(second));
    }
    // A fresh store reads back what was written, in the order the runs began.
    EXPECT_EQ(makeStore().records(), (std::vector<CleanupRunRecord>{first, second}));

    // Reads the raw file to check the on-disk form, not only the round trip.
    const QJsonArray stored = QJsonDocument::fromJson(contents(filePath())).array();
    ASSERT_EQ(stored.size(), 2);
    const QJsonObject object = stored.at(0).toObject();
    EXPECT_EQ(object.value("schemaVersion").toInt(), 1);
    // The date is written as ISO 8601 in UTC with a Z suffix and no fractional seconds.
    EXPECT_EQ(object.value("date").toString(), "2026-03-14T10:00:00Z");
    EXPECT_EQ(object.value("stage").toString(), "verifyingRemote");
    EXPECT_EQ(object.value("id").toString(), Json::uuidString(first.id));
    // An absent optional writes no key.
    EXPECT_FALSE(stored.at(1).toObject().contains("preservedCommitSHA"));

    // The removal is made through one store and checked through another, so it reached the file.
    ASSERT_TRUE(makeStore().remove(first.id));
    EXPECT_EQ(makeStore().records(), std::vector<CleanupRunRecord>{second});
}

TEST_F(CleanupRunRecordStoreTest, AnIndexSnapshotIsKeptPrivatelyReadBackAndDroppedWithItsRecord)
{
    CleanupRunRecordStore store = makeStore();
    // The literal holds NUL bytes, so its length comes from sizeof minus the terminator; anything
    // that stops at the first NUL would cut it short.
    static constexpr char indexStart[] = "DIRC\0\0\0\2 the index";
    const QByteArray bytes(indexStart, sizeof indexStart - 1);
    struct Case {
        const char* name;
        std::optional<QByteArray> bytes;
    };
    // Two cases: an index whose bytes were read, and an index that was absent when the snapshot
    // was taken.
    for (const Case& kept : {Case{"an index", bytes}, Case{"no index", std::nullopt}}) {
        SCOPED_TRACE(kept.name);
        CleanupRunRecord record = sampleRecord();
        const IndexSnapshot snapshot = IndexSnapshot::of("/src/orbit/.git/worktrees/feature/index", kept.bytes, 0640);
        // keepIndexSnapshot fills the record's index fields, and the save after it persists them.
        // The read-back below goes through a fresh store.
        ASSERT_TRUE(store.keepIndexSnapshot(record, snapshot));
        ASSERT_TRUE(store.save(record));
        EXPECT_EQ(record.indexPath, snapshot.path());
        EXPECT_EQ(record.indexMode, 0640);

        // The outer optional reports whether the read succeeded. The inner one holds the snapshot,
        // whose bytes stay empty when none were kept, so an absent index still reads back with its
        // path and mode.
        const auto readBack = makeStore().indexSnapshot(makeStore().records().back());
        ASSERT_TRUE(readBack);
        ASSERT_TRUE(readBack->has_value());
        EXPECT_EQ((*readBack)->path(), snapshot.path());
        EXPECT_EQ((*readBack)->bytes(), kept.bytes);
        EXPECT_EQ((*readBack)->mode(), 0640u);

        if (kept.bytes) {
            ASSERT_TRUE(record.indexSnapshotFile);
            const QString file = store.snapshotFolder() + "/" + *record.indexSnapshotFile;
            // Folder 0700 and file 0600: only the owner can list or read kept index contents.
            EXPECT_EQ(permissionBitsOf(store.snapshotFolder()), 0700u);
            EXPECT_EQ(permissionBitsOf(file), 0600u);
            // Removing the record also deletes its snapshot file.
            ASSERT_TRUE(store.remove(record.id));
            EXPECT_FALSE(QFileInfo::exists(file));
        } else {
            // Without bytes no file is written, and the record names none.
            EXPECT_EQ(record.indexSnapshotFile, std::nullopt);
            ASSERT_TRUE(store.remove(record.id));
        }
    }
    // A record names its snapshot by a plain name inside the folder, nothing else.
    CleanupRunRecord odd = sampleRecord();
    odd.indexPath = "/src/orbit/.git/index";
    // A name that climbs out of the folder, or a dot-name, is refused as a failed read, not
    // reported as a missing snapshot.
    for (const QString& name : {QString("../cleanup-receipts.json"), QString(".hidden")}) {
        odd.indexSnapshotFile = name;
        EXPECT_FALSE(store.indexSnapshot(odd)) << name.toStdString();
    }
}

TEST_F(CleanupRunRecordStoreTest, AWorktreesEntriesAreKeptPrivatelyReadBackOnlyAsNotedAndDroppedWithTheirRecord)
{
    CleanupRunRecordStore store = makeStore();
    TemporaryFolder worktree;
    worktree.write("src/app.txt", "app\n");
    // Takes the entries of the temporary worktree, which holds one file.
    const auto entries = WorktreeEntryStates::take(worktree.path());
    ASSERT_TRUE(entries);
    CleanupRunRecord record = sampleRecord();
    ASSERT_TRUE(store.keepEntriesBeforeRemoval(record, *entries));
    ASSERT_TRUE(store.save(record));
    // The record keeps the digest of the entries, so a read can check that the file it finds is
    // the one that was written.
    EXPECT_EQ(record.entriesBeforeRemoval, entries->digest());
    ASSERT_TRUE(record.entriesBeforeRemovalFile);
    const QString file = store.snapshotFolder() + "/" + *record.entriesBeforeRemovalFile;
    EXPECT_EQ(permissionBitsOf(file), 0600u);

    const auto readBack = makeStore().entriesBeforeRemoval(makeStore().records().back());
    ASSERT_TRUE(readBack);
    ASSERT_TRUE(readBack->has_value());
    EXPECT_EQ((*readBack)->digest(), entries->digest());

    // Only the entries the record notes are read back, by a plain name inside the folder.
    CleanupRunRecord other = record;
    // With a digest other than the one the file was written with, the read fails even though the
    // file is still there.
    other.entriesBeforeRemoval = QString(64, '0');
    EXPECT_FALSE(store.entriesBeforeRemoval(other));
    for (const QString& name : {QString("../cleanup-receipts.json"), QString(".hidden")}) {
        other = record;
        other.entriesBeforeRemovalFile = name;
        EXPECT_FALSE(store.entriesBeforeRemoval(other)) << name.toStdString();
    }
    other = record;
    // When no file is noted, the read succeeds with nothing in it: nothing kept is not an error.
    other.entriesBeforeRemovalFile.reset();
    const auto none = store.entriesBeforeRemoval(other);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());

    ASSERT_TRUE(store.remove(record.id));
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(CleanupRunRecordStoreTest, AnUnreadableFileIsLoggedAndSetAsideNotLost)
{
    // The id is well formed but the stage name is not one the store knows, so decoding the whole
    // file fails.
    const QByteArray corrupt = R"([{"id": "9F8E7D6C-5B4A-4392-8170-6F5E4D3C2B1A", "stage": "exploded"}])";
    m_folder.write("data/Tallowmere/cleanup-runs.json", corrupt);
    LogCapture log("com.tallowmere.app.persistence");

    CleanupRunRecordStore store = makeStore();
    // A file that cannot be decoded leaves the store empty instead of failing, and logs one
    // critical message.
    EXPECT_TRUE(store.records().empty());
    ASSERT_EQ(log.messages(QtCriticalMsg).size(), 1);
    EXPECT_TRUE(log.messages(QtCriticalMsg).front().startsWith("Failed to decode cleanup-runs.json: "));

    const CleanupRunRecord record = sampleRecord();
    // The first save moves the unreadable file aside unchanged, with a suffix built from the
    // clock's UTC time in compact form, before it writes the new file.
    ASSERT_TRUE(store.save(record));
    EXPECT_EQ(contents(filePath() + ".unreadable-20260314T100000Z"), corrupt);
    // The new file holds only the newly saved record.
    EXPECT_EQ(makeStore().records(), std::vector<CleanupRunRecord>{record});
}

TEST(CleanupRunJournal, TheRunKeepsARecordFromBeforeItsFirstChangeUntilItsReceiptIsStored)
{
    CleanupRunFixture f;
    f.writeWork();
    const CleanupPlan plan = f.plan();
    // What the record says at each stage, as the run reaches it.
    QMap<CleanupStage, std::vector<CleanupRunRecord>> seen;
    QMap<CleanupStage, bool> snapshotFileThere;
    // Called as the run reports each stage, so the store is read at that moment. If a stage is
    // reported twice, the later reading wins.
    f.onProgress = [&](const CleanupProgress& progress) {
        const auto records = f.runRecords->records();
        seen[progress.stage] = records;
        // True when the snapshot folder holds any file at all.
        snapshotFileThere[progress.stage] = !QDir(f.runRecords->snapshotFolder()).entryList(QDir::Files).isEmpty();
    };
    const CleanupReceipt receipt = f.execute(plan);
    // value_or keeps the failure message printable when the summary has no text.
    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or("").toStdString();

    // Written before the recovery branch is made.
    ASSERT_EQ(seen[CleanupStage::creatingRecoveryBranch].size(), 1u);
    const CleanupRunRecord& atStart = seen[CleanupStage::creatingRecoveryBranch].front();
    EXPECT_EQ(atStart.worktreePath, f.worktree);
    EXPECT_EQ(atStart.originalBranch, "feature");
    EXPECT_EQ(atStart.originalHeadSHA, plan.worktree.headSHA);
    EXPECT_EQ(atStart.recoveryBranch, plan.recoveryBranch);
    // The process's instance id is stored, so recovery can skip runs still going in this same
    // process, as a later test shows.
    EXPECT_EQ(atStart.instanceID, CleanupRunJournal::instanceID());
    // The index is kept beside the record before the commit.
    ASSERT_EQ(seen[CleanupStage::committing].size(), 1u);
    // By the committing stage the record names the index it kept, and the snapshot file is already
    // on disk.
    EXPECT_TRUE(seen[CleanupStage::committing].front().indexPath);
    EXPECT_TRUE(snapshotFileThere[CleanupStage::committing]);
    // The commit is noted before the push, the push before the removal, with the vault copies.
    ASSERT_EQ(seen[CleanupStage::pushing].size(), 1u);
    EXPECT_TRUE(seen[CleanupStage::pushing].front().preservedCommitSHA);
    EXPECT_FALSE(seen[CleanupStage::pushing].front().pushed);
    ASSERT_EQ(seen[CleanupStage::removingWorktree].size(), 1u);
    EXPECT_TRUE(seen[CleanupStage::removingWorktree].front().pushed);
    EXPECT_EQ(seen[CleanupStage::removingWorktree].front().recoveryVaultPaths, receipt.recoveryVaultPaths);
    EXPECT_EQ(seen[CleanupStage::removingWorktree].front().stage, CleanupStage::removingWorktree);

    // Once the receipt is stored, under the record's id, the record and its snapshot are gone.
    EXPECT_EQ(receipt.id, atStart.id);
    EXPECT_TRUE(f.receipts->contains(receipt.id));
    EXPECT_TRUE(f.runRecords->records().empty());
    EXPECT_TRUE(QDir(f.runRecords->snapshotFolder()).entryList(QDir::Files).isEmpty());
}

// The entries kept as the worktree goes to git's removal tell a later start what changed after the
// run stopped; once git refuses, the run goes on, and they no longer do.
TEST(CleanupRunJournal, TheWorktreesEntriesAreKeptForGitsRemovalAndDroppedWhenGitRefusesIt)
{
    CleanupRunFixture f;
    f.writeWork();
    // A new untracked file written during archiving is one the run never reviewed, so git refuses
    // to remove the worktree.
    f.onProgress = [&f](const CleanupProgress& progress) {
        if (progress.stage == CleanupStage::archivingLocalFiles)
            f.write("appeared.txt", "not reviewed, so git refuses the removal\n");
    };
    std::optional<CleanupRunRecord> handedToGit;
    std::optional<QString> keptDigest;
    std::optional<CleanupRunRecord> puttingBack;
    QStringList keptWhilePuttingBack;
    // Returning nothing lets each command run for real. The interceptor only reads the store just
    // before two commands.
    f.runner->setInterceptor([&](const CommandInvocation& invocation) -> std::optional<Result<CommandResult>> {
        const auto records = f.runRecords->records();
        // mid(0, 2) matches the command's first two arguments whatever follows. The size check
        // keeps a stray record from being taken as the run's.
        if (invocation.arguments.mid(0, 2) == QStringList{"worktree", "remove"} && records.size() == 1) {
            handedToGit = records.front();
            // Notes the digest only when the read succeeded and entries were kept.
            if (const auto kept = f.runRecords->entriesBeforeRemoval(*handedToGit); kept && *kept)
                keptDigest = (*kept)->digest();
        }
        // This symbolic-ref puts the worktree back on its own branch after git refused the
        // removal. By then the record must have dropped the entries.
        if (invocation.arguments == QStringList{"symbolic-ref", "HEAD", "refs/heads/feature"} && records.size() == 1) {
            puttingBack = records.front();
            keptWhilePuttingBack = QDir(f.runRecords->snapshotFolder()).entryList({"*.entries"}, QDir::Files);
        }
        return std::nullopt;
    });

    const CleanupReceipt receipt = f.execute(f.plan());

    // The summary carries git's refusal, which mentions untracked files.
    EXPECT_TRUE(receipt.errorSummary.text().value_or("").contains("untracked")) << receipt.errorSummary.text()->toStdString();
    ASSERT_TRUE(handedToGit);
    EXPECT_TRUE(handedToGit->removalStarted);
    EXPECT_TRUE(handedToGit->entriesBeforeRemovalFile);
    EXPECT_TRUE(keptDigest);
    EXPECT_EQ(keptDigest, handedToGit->entriesBeforeRemoval);
    ASSERT_TRUE(puttingBack);
    EXPECT_FALSE(puttingBack->removalStarted);
    EXPECT_EQ(puttingBack->entriesBeforeRemoval, std::nullopt);
    EXPECT_EQ(puttingBack->entriesBeforeRemovalFile, std::nullopt);
    // No entries file is left in the folder once the removal is abandoned.
    EXPECT_EQ(keptWhilePuttingBack, QStringList());
}

TEST(CleanupRunJournal, ARunThatCannotRecordItselfChangesNothing)
{
    CleanupRunFixture f;
    f.writeWork();
    // The records' folder cannot be made: a file stands in its way.
    QFile blocker(f.applicationFolder.path() + "/blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Built like the fixture's coordinator, with only its record store replaced by one under the
    // blocker.
    const CleanupCoordinator coordinator(GitCommandRunner(f.runner, GitSandbox::gitPath()), f.github, f.vault, f.receipts,
                                         f.inspector, f.activeRepositories, f.clock,
                                         std::make_shared<CleanupRunRecordStore>(
                                             JsonFileStoreOptions{f.applicationFolder.path() + "/blocked/data", f.clock}));
    const QString before = f.head(f.worktree);

    QList<CleanupStage> stages;
    const CleanupReceipt receipt = coordinator.execute(f.plan(), [&](const CleanupProgress& progress) { stages << progress.stage; });
    EXPECT_EQ(receipt.outcome, CleanupOutcome::failed);
    EXPECT_EQ(receipt.recoveryBranch, std::nullopt);
    // The run stops before it reports creating the recovery branch.
    EXPECT_FALSE(stages.contains(CleanupStage::creatingRecoveryBranch));
    // Branch, head and work are as they were: nothing changed without a record.
    EXPECT_EQ(f.currentBranch(), "feature");
    EXPECT_EQ(f.head(f.worktree), before);
    EXPECT_TRUE(f.workIsInWorktree());
}

// Records the recovery must leave alone: this process's own run (it is still going), a run whose
// receipt is stored (it ended), and a run of a repository that has a run in progress.
TEST(CleanupRunRecovery, LeavesRecordsThatAreNotAnEarlierProcesssCutShortRuns)
{
    CleanupRunFixture f;
    CleanupRunRecord own = sampleRecord();
    // Carrying this process's instance id marks the record as a run still going here.
    own.instanceID = CleanupRunJournal::instanceID();
    own.repositoryRoot = f.repository;
    own.worktreePath = f.worktree;

    CleanupRunRecord ended = sampleRecord();
    ended.repositoryRoot = f.repository;
    // Appending a receipt made from ended marks that run as finished.
    CleanupReceipt endedReceipt = InterruptedReceipt::of(ended, "done", false, InterruptedReceipt::Push::none, false);
    endedReceipt.outcome = CleanupOutcome::partiallyCompleted;
    ASSERT_TRUE(f.receipts->append(endedReceipt));

    CleanupRunRecord busy = sampleRecord();
    busy.repositoryRoot = f.sandbox.filePath("busy");
    // The claim is held in a local for the whole test, so busy's repository has a run in progress
    // while recovery looks.
    const auto claim = f.activeRepositories->tryClaim(busy.repositoryRoot);
    ASSERT_TRUE(claim);

    for (const CleanupRunRecord& record : {own, ended, busy})
        ASSERT_TRUE(f.runRecords->save(record));

    // None of the three records yields a receipt.
    EXPECT_TRUE(f.coordinator->recoverInterruptedRuns().empty());
    // Only the ended run's record went; no receipt was added.
    EXPECT_EQ(f.runRecords->records(), (std::vector<CleanupRunRecord>{own, busy}));
    EXPECT_EQ(f.receipts->all(), std::vector<CleanupReceipt>{endedReceipt});
    // The worktree was not switched by recovery.
    EXPECT_EQ(f.currentBranch(), "feature");
}

} // namespace

namespace {

// A worktree that is not at its path at a start. It may only be out of reach (its drive away, or
// an empty mount point in its drive's place): then its record waits, with its index snapshot, and
// no receipt says anything of it yet. Only where git no longer lists it, or its folder was taken
// away from a parent folder on the file system it was on, is it gone.
struct MissingWorktreeCase {
    // Used as the test's name in output and in the instantiated suite.
    const char* name;
    // Changes the disk and may edit the record. It runs before the record is saved, so record
    // edits are persisted.
    std::function<void(CleanupRunFixture&, CleanupRunRecord&)> takeAway;
    // True when recovery must keep the record and write no receipt.
    bool waits;
};

// An ASSERT here returns only from this helper. The ASSERT_NO_FATAL_FAILURE around takeAway is
// what stops the test.
void removeWorktreeFolder(const CleanupRunFixture& f)
{
    ASSERT_TRUE(QDir(f.worktree).removeRecursively());
}

const MissingWorktreeCase missingWorktreeCases[] = {
    {"ItsParentFolderIsAway",
     [](CleanupRunFixture& f, CleanupRunRecord&) {
         const QString parent = QFileInfo(f.worktree).path();
         // The parent folder itself goes missing, so the worktree is out of reach, not gone.
         ASSERT_TRUE(QDir().rename(parent, parent + "-away"));
     },
     true},
    {"ItsParentFolderIsOnAnotherFileSystemNow",
     [](CleanupRunFixture& f, CleanupRunRecord& record) {
         removeWorktreeFolder(f);
         // The folder is gone and its parent remains, but the recorded device no longer matches,
         // as if another file system were mounted in its place.
         record.worktreeDevice = *record.worktreeDevice + 1;
     },
     true},
    {"ItIsLockedAndItsFolderIsMissing",
     [](CleanupRunFixture& f, CleanupRunRecord&) {
         // git keeps a locked worktree's entry even when its folder is missing, so the record
         // waits.
         f.git(f.repository, {"worktree", "lock", f.worktree});
         removeWorktreeFolder(f);
     },
     true},
    {"ItsFolderWasRemoved", [](CleanupRunFixture& f, CleanupRunRecord&) { removeWorktreeFolder(f); }, false},
    {"GitNoLongerListsIt",
     [](CleanupRunFixture& f, CleanupRunRecord&) {
         removeWorktreeFolder(f);
         // prune drops git's entry for the missing folder, so git no longer lists the worktree.
         f.git(f.repository, {"worktree", "prune"});
     },
     false},
};

class MissingWorktree : public ::testing::TestWithParam<MissingWorktreeCase> {};

// Lets GoogleTest print a case by its name instead of its raw bytes.
void PrintTo(const MissingWorktreeCase& value, std::ostream* out)
{
    *out << value.name;
}

TEST_P(MissingWorktree, WaitsWithItsRecordWhileOutOfReachAndIsToldAboutOnceGone)
{
    const MissingWorktreeCase& missing = GetParam();
    CleanupRunFixture f;
    CleanupRunRecord record = recordOfWorktree(f);
    // Some cases bump the device, so it must have been found.
    ASSERT_TRUE(record.worktreeDevice);
    // A run cut short while committing, with no commit yet, so the kept index is the state to
    // restore.
    record.stage = CleanupStage::committing;
    record.preservedCommitSHA.reset();
    record.pushed = false;
    const QString recoveryBranch = *record.recoveryBranch;
    f.git(f.worktree, {"switch", "--quiet", "--create", recoveryBranch});
    // The length is given because the literal holds NUL bytes: 18 is its character count without
    // the terminator.
    const QByteArray index("DIRC\0\0\0\2 the index", 18);
    ASSERT_TRUE(f.runRecords->keepIndexSnapshot(record, IndexSnapshot::of(f.worktree + "/.git-index", index, 0644)));
    ASSERT_NO_FATAL_FAILURE(missing.takeAway(f, record));
    ASSERT_TRUE(f.runRecords->save(record));

    const std::vector<CleanupReceipt> recovered = f.coordinator->recoverInterruptedRuns();
    if (missing.waits) {
        EXPECT_TRUE(recovered.empty());
        EXPECT_TRUE(f.receipts->all().empty());
        // The record is left exactly as saved, still waiting for the worktree.
        EXPECT_EQ(f.runRecords->records(), std::vector<CleanupRunRecord>{record});
        const auto snapshot = f.runRecords->indexSnapshot(record);
        ASSERT_TRUE(snapshot && snapshot->has_value());
        EXPECT_EQ((*snapshot)->bytes(), index);
        return;
    }
    ASSERT_EQ(recovered.size(), 1u);
    // The receipt's summary ends with the sentence saying the worktree is gone.
    EXPECT_TRUE(recovered.front().errorSummary.text().value_or("").endsWith(" The worktree is no longer at its path."))
        << recovered.front().errorSummary.text().value_or("").toStdString();
    EXPECT_EQ(recovered.front().recoveryBranch, recoveryBranch);
    EXPECT_TRUE(f.runRecords->records().empty());
}

// Each instantiated test is named after its case.
INSTANTIATE_TEST_SUITE_P(CleanupRunRecovery, MissingWorktree, ::testing::ValuesIn(missingWorktreeCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The repository folder of a cut-short run is not at its path at a start, nor is its worktree.
// Moved or deleted (missing from a parent folder on the file system the worktree was on), it gets
// a receipt that says where the work was and where to look, claiming nothing it cannot check; a
// drive that is away (the parent on another file system) is waited for.
struct MissingRepositoryCase {
    // Used as the test's name in output and to pick the moved case's extra checks.
    const char* name;
    // Changes the disk and may edit the record. It runs before the record is saved.
    std::function<void(CleanupRunFixture&, CleanupRunRecord&)> takeAway;
    // True when recovery must keep the record and produce no receipt.
    bool waits;
};

const MissingRepositoryCase missingRepositoryCases[] = {
    {"DeletedWithItsWorktree",
     [](CleanupRunFixture& f, CleanupRunRecord&) {
         ASSERT_TRUE(QDir(f.worktree).removeRecursively());
         ASSERT_TRUE(QDir(f.repository).removeRecursively());
     },
     false},
    {"MovedWithItsWorktreeAndRepaired",
     [](CleanupRunFixture& f, CleanupRunRecord&) {
         const QString worktrees = QFileInfo(f.worktree).path();
         ASSERT_TRUE(QDir().rename(f.repository, f.repository + "-moved"));
         ASSERT_TRUE(QDir().rename(worktrees, worktrees + "-moved"));
         // Both folders moved. git worktree repair, run in the moved repository, points it at the
         // worktree's new path, so the moved pair still works.
         f.git(f.repository + "-moved", {"worktree", "repair", worktrees + "-moved/feature"});
     },
     false},
    {"OnADriveThatIsAway",
     [](CleanupRunFixture& f, CleanupRunRecord& record) {
         ASSERT_TRUE(QDir(f.worktree).removeRecursively());
         ASSERT_TRUE(QDir(f.repository).removeRecursively());
         // Both are deleted, but the changed device makes the drive look away, so the record
         // waits.
         record.worktreeDevice = *record.worktreeDevice + 1;
     },
     true},
};

class MissingRepository : public ::testing::TestWithParam<MissingRepositoryCase> {};

void PrintTo(const MissingRepositoryCase& value, std::ostream* out)
{
    *out << value.name;
}

TEST_P(MissingRepository, IsToldAboutWithWhereTheWorkWasUnlessItsDriveIsAway)
{
    const MissingRepositoryCase& missing = GetParam();
    CleanupRunFixture f;
    // A run cut short while pushing, with its commit made and the push not yet noted.
    CleanupRunRecord record = recordOfACommitBeingPushed(f);
    ASSERT_TRUE(record.worktreeDevice);
    const QString recoveryBranch = *record.recoveryBranch;
    ASSERT_NO_FATAL_FAILURE(missing.takeAway(f, record));
    ASSERT_TRUE(f.runRecords->save(record));

    const std::vector<CleanupReceipt> recovered = f.coordinator->recoverInterruptedRuns();
    if (missing.waits) {
        EXPECT_TRUE(recovered.empty());
        EXPECT_EQ(f.runRecords->records(), std::vector<CleanupRunRecord>{record});
        return;
    }
    ASSERT_EQ(recovered.size(), 1u);
    const QString summary = recovered.front().errorSummary.text().value_or("");
    // The text names the old repository and worktree paths, the 12-character commit prefix and the
    // branch, says the push could not be checked, and gives a count of vault copies. Its 1 matches
    // the single vault path in the sample record.
    EXPECT_TRUE(summary.contains("The repository is no longer at " + f.repository + " (moved or deleted), so the worktree "
                                 + f.worktree + " could not be looked at. The work was committed as "
                                 + record.preservedCommitSHA->left(12) + " on the recovery branch " + recoveryBranch
                                 + " of that repository; whether its push reached the remote origin could not be "
                                   "checked. 1 local-only file(s) were copied to the "
                                   "Recovery Vault. If you moved the repository, its worktree may still be on the "
                                   "recovery branch " + recoveryBranch + ": look there for the work and switch the worktree "
                                   "back to feature yourself."))
        << summary.toStdString();
    // Nothing is said of the branch as it stands now.
    EXPECT_EQ(recovered.front().recoveryBranch, std::nullopt);
    // The vault paths come straight from the record.
    EXPECT_EQ(recovered.front().recoveryVaultPaths, record.recoveryVaultPaths);
    EXPECT_TRUE(f.runRecords->records().empty());
    // Only the moved repository can still be checked against what the receipt says.
    if (QString(missing.name) == "MovedWithItsWorktreeAndRepaired") {
        // What the receipt says holds in the moved repository.
        const QString moved = QFileInfo(f.worktree).path() + "-moved/feature";
        EXPECT_EQ(f.git(moved, {"symbolic-ref", "HEAD"}).trimmed(), "refs/heads/" + recoveryBranch);
        EXPECT_EQ(f.head(moved), *record.preservedCommitSHA);
        // Points the fixture at the moved repository so the next check looks there.
        f.repository += "-moved";
        EXPECT_TRUE(f.workIsInCommit(*record.preservedCommitSHA));
    }
}

INSTANTIATE_TEST_SUITE_P(CleanupRunRecovery, MissingRepository, ::testing::ValuesIn(missingRepositoryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A remote's name comes from the repository's configuration. The next start asks the remote about
// a push cut short by the remote's name, never reading it as an option (here one that would have
// git run a program of the name's choosing).
TEST(CleanupRunRecovery, AsksTheRemoteOfAPushCutShortByItsNameEvenOneThatReadsAsAnOption)
{
    CleanupRunFixture f;
    // A remote name beginning with two dashes, which git would take as an option if it reached git
    // in an option's place.
    const QString remoteName = "--upload-pack=touch PWNED;:";
    // Set through config so a remote of that name exists with the fixture remote's URL.
    f.git(f.repository, {"config", "remote." + remoteName + ".url", f.remote});
    const QString start = f.head(f.worktree);
    CleanupRunRecord record = recordOfACommitBeingPushed(f);
    // The head before the commit, so the preserved commit is newer than the original head.
    record.originalHeadSHA = start;
    record.remoteName = remoteName;
    const QString recoveryBranch = *record.recoveryBranch;
    // The push reached the remote, which git noted in no remote-tracking branch.
    f.git(f.worktree, {"push", "--quiet", f.remote, recoveryBranch});
    ASSERT_TRUE(f.runRecords->save(record));

    const std::vector<CleanupReceipt> recovered = f.coordinator->recoverInterruptedRuns();
    ASSERT_EQ(recovered.size(), 1u);
    const QString summary = recovered.front().errorSummary.text().value_or("");
    // The push is reported as reached, under the remote's name and the 12-character commit prefix.
    EXPECT_TRUE(summary.contains("The work is on the remote branch " + remoteName + "/" + recoveryBranch + " (commit "
                                 + record.preservedCommitSHA->left(12) + ")."))
        << summary.toStdString();
    // Searches the whole sandbox, hidden entries included, for anything the name's command could
    // have created.
    EXPECT_FALSE(QDirIterator(f.sandbox.path(), {"PWNED*"}, QDir::AllEntries | QDir::Hidden, QDirIterator::Subdirectories).hasNext());
}

} // namespace

