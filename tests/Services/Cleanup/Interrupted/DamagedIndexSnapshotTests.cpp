// A kept copy of the index that is no longer whole (cut short, or a byte changed) is never written
// over the worktree's index: git would read it without noticing. What was staged then stays as it
// is, and the put-back, live or at the next start, says why.
#include "Services/Cleanup/Interrupted/CleanupRunJournal.h"
#include "Services/Cleanup/PutBack/IndexSnapshot.h"
#include "Services/Cleanup/PutBack/WorktreePutBack.h"
#include "Support/ByteNamedFiles.h"
#include "Support/CleanupRunFixture.h"
#include "Support/RecoveryBranch.h"
#include "Support/WorktreeUserState.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace DamagedIndexSnapshot {

struct Damage {
    const char* name;
    std::function<QByteArray(QByteArray)> apply;
};

void PrintTo(const Damage& value, std::ostream* out)
{
    *out << value.name;
}

const Damage damages[] = {
    {"CutShort", [](QByteArray bytes) { return bytes.chopped(7); }},
    {"OneByteChanged",
     [](QByteArray bytes) {
         bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20);
         return bytes;
     }},
};

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class DamagedSnapshot : public ::testing::TestWithParam<Damage> {
protected:
    // The user's worktree, its index kept, then put on the recovery branch with everything staged
    // as the run does before its commit.
    void SetUp() override
    {
        addHandStagedWork(f);
        files = ByteNamedFiles::beneath(f.worktree);
        const auto taken = IndexSnapshot::take(git, f.worktree);
        ASSERT_TRUE(taken);
        ASSERT_TRUE(taken->bytes());
        snapshot = *taken;
        start = f.head(f.worktree);
        f.git(f.worktree, {"switch", "--quiet", "--create", branch});
        f.git(f.worktree, {"add", "--all"});
        stagedByTheRun = fileBytes(snapshot->path());
        ASSERT_NE(stagedByTheRun, *snapshot->bytes());
    }

    QString standing() const
    {
        return "The worktree is back on its branch feature, but what was staged could not be put back ("
               + IndexSnapshot::damagedText(snapshot->path()) + "), so its changes may show as staged.";
    }

    CleanupRunFixture f;
    GitCommandRunner git{f.runner, GitSandbox::gitPath()};
    std::optional<IndexSnapshot> snapshot;
    QString start;
    QMap<QByteArray, QByteArray> files;
    QByteArray stagedByTheRun;
};

TEST_P(DamagedSnapshot, IsNotWrittenBackAndThePutBackSaysSo)
{
    const IndexSnapshot damaged =
        IndexSnapshot::of(snapshot->path(), GetParam().apply(*snapshot->bytes()), snapshot->mode());
    const WorktreePutBack::Start from{.worktreePath = f.worktree,
                                      .branch = QString("feature"),
                                      .headCommit = start,
                                      .recoveryBranch = branch,
                                      .recoveryBranchMadeByRun = true,
                                      .pushed = false};

    const WorktreePutBack::Outcome outcome = WorktreePutBack::putBack(git, from, damaged);

    EXPECT_TRUE(outcome.headReturned);
    EXPECT_FALSE(outcome.indexReturned);
    EXPECT_EQ(outcome.standing, standing());
    EXPECT_EQ(fileBytes(snapshot->path()), stagedByTheRun);
    EXPECT_EQ(f.git(f.worktree, {"symbolic-ref", "HEAD"}).trimmed(), "refs/heads/feature");
    EXPECT_EQ(ByteNamedFiles::beneath(f.worktree), files);
}

// Cut short while committing, with its kept copy of the index damaged since: the next start
// leaves the index as it is and its receipt says why.
TEST_P(DamagedSnapshot, KeptBesideTheRecordOfACutShortRunIsNotWrittenBackAtTheNextStart)
{
    CleanupRunRecord record;
    record.id = QUuid::createUuid();
    record.instanceID = QUuid::createUuid();
    record.date = f.clock->now();
    record.repositoryName = "repo";
    record.repositoryRoot = f.repository;
    record.worktreePath = f.worktree;
    record.originalBranch = "feature";
    record.originalHeadSHA = start;
    record.remoteName = "origin";
    record.recoveryBranch = branch;
    record.stage = CleanupStage::committing;
    ASSERT_TRUE(f.runRecords->keepIndexSnapshot(record, *snapshot));
    ASSERT_TRUE(f.runRecords->save(record));
    const QString kept = f.runRecords->snapshotFolder() + "/" + record.indexSnapshotFile.value_or("");
    QFile copy(kept);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
    copy.write(GetParam().apply(*snapshot->bytes()));
    copy.close();

    const std::vector<CleanupReceipt> recovered = f.coordinator->recoverInterruptedRuns();

    ASSERT_EQ(recovered.size(), 1u);
    const QString summary = recovered.front().errorSummary.text().value_or("");
    EXPECT_TRUE(summary.endsWith(" " + standing())) << summary.toStdString();
    EXPECT_EQ(fileBytes(snapshot->path()), stagedByTheRun);
    EXPECT_EQ(f.git(f.worktree, {"symbolic-ref", "HEAD"}).trimmed(), "refs/heads/feature");
    EXPECT_EQ(ByteNamedFiles::beneath(f.worktree), files);
}

INSTANTIATE_TEST_SUITE_P(IndexSnapshot, DamagedSnapshot, ::testing::ValuesIn(damages),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace DamagedIndexSnapshot
