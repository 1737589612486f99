// Preserve-and-clean runs on a real, small file system that is full or fills up: a run that would
// not fit is refused before it changes anything, and a disk that fills during the run still lets
// the worktree go back exactly as the user had it.
#include "Services/Cleanup/PutBack/SpaceReserve.h"
#include "Services/Cleanup/Run/CleanupPreflight.h"
#include "Services/Cleanup/Run/PreserveAndCleanRun.h"
#include "Shared/Formatting/ByteFormatting.h"
#include "Support/CleanupRunFixture.h"
#include "Support/RecoveryBranch.h"
#include "Support/SmallDisk.h"
#include "Support/SshSigningKey.h"
#include "Support/WorktreeUserState.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace CleanupRunFullDisk {

using enum CleanupStage;

constexpr qint64 diskBytes = 2 * 1024 * 1024;

QByteArray incompressible(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(51);
    for (char& byte : bytes)
        byte = static_cast<char>(generator.generate());
    return bytes;
}

QString indexPath(const CleanupRunFixture& f)
{
    return QString::fromUtf8(f.git(f.worktree, {"rev-parse", "--path-format=absolute", "--git-path", "index"})).trimmed();
}

TEST(CleanupRunFullDisk, ARunThatWouldNotFitIsRefusedBeforeAnythingChangesSayingHowMuchItNeeds)
{
    if (!SmallDisk::inChild())
        return SmallDisk::runCurrentTestInChild();
    SmallDisk disk(diskBytes);
    if (!disk.mounted())
        GTEST_SKIP() << disk.problem().toStdString();
    CleanupRunFixture f;
    addHandStagedWork(f);
    // Staging it takes more than is free.
    f.write("data/recording.bin", incompressible(600 * 1000));
    ASSERT_NO_FATAL_FAILURE(disk.fill(400 * 1000));
    const QByteArray before = worktreeUserState(f);
    const QByteArray refs = f.git(f.repository, {"for-each-ref"});
    const CleanupPlan plan = f.plan();
    ASSERT_TRUE(plan.requiresPreservation());

    const CleanupReceipt receipt = f.execute(plan);

    const QString summary = receipt.errorSummary.text().value_or("");
    EXPECT_EQ(receipt.outcome, CleanupOutcome::failed);
    EXPECT_TRUE(summary.startsWith("There is not enough free space to preserve the work: the cleanup needs about "))
        << summary.toStdString();
    EXPECT_TRUE(summary.endsWith(" on the volume holding " + f.repository + "/.git, which has "
                                 + ByteFormatting::string(disk.freeBytes())
                                 + " free. Nothing was changed; free some space there and try again."))
        << summary.toStdString() << " / free: " << disk.freeBytes();
    // Stopped by its preflight: nothing else ran, nothing is stored.
    EXPECT_EQ(f.stages(), QList<CleanupStage>{preflight});
    EXPECT_TRUE(f.receipts->all().empty());
    EXPECT_EQ(worktreeUserState(f), before);
    EXPECT_EQ(f.git(f.repository, {"for-each-ref"}), refs);
    EXPECT_EQ(f.coordinator->preflight(plan.worktree, true).failures.value(0), summary);
}

struct FillingPoint {
    const char* name;
    // The disk fills just before this git command of the run, once `skip` such commands ran.
    const char* command;
    int skip;
    CleanupStage failingStage;
    // The run committed the index as the user had staged it (the hand-staged file was edited
    // since): that commit stays on the recovery branch.
    bool stagedCommitKept;
    // Every commit is signed (with an SSH key that can sign): git then ends with "failed to write
    // commit object", which names no signing.
    bool signs = false;
};

void PrintTo(const FillingPoint& value, std::ostream* out)
{
    *out << value.name;
}

const FillingPoint fillingPoints[] = {
    // Git has written nothing of the run's yet but its branch.
    {"BeforeTheCommitOfTheStagedIndex", "commit", 0, committing, false},
    {"BeforeStaging", "add", 0, staging, true},
    // The index holds the staged work, which must be written over again with the user's own.
    {"BeforeTheCommit", "commit", 1, committing, true},
    // The tree of the staged index is written with its snapshot: git signs, then cannot write the
    // commit object.
    {"BeforeTheSignedCommitOfTheStagedIndex", "commit", 0, committing, false, true},
};

class DiskFillsDuringTheRun : public ::testing::TestWithParam<FillingPoint> {};

TEST_P(DiskFillsDuringTheRun, TheWorktreeIsLeftExactlyAsItWas)
{
    if (!SmallDisk::inChild())
        return SmallDisk::runCurrentTestInChild();
    const FillingPoint& point = GetParam();
    SmallDisk disk(diskBytes);
    if (!disk.mounted())
        GTEST_SKIP() << disk.problem().toStdString();
    CleanupRunFixture f;
    if (point.signs) {
        if (!SshSigningKey::available())
            GTEST_SKIP() << "the machine has no ssh-keygen";
        const QString key = f.sandbox.folder().makeFolder("keys") + "/id_ed25519";
        ASSERT_TRUE(SshSigningKey::make(key));
        f.git(f.repository, {"config", "commit.gpgsign", "true"});
        f.git(f.repository, {"config", "gpg.format", "ssh"});
        f.git(f.repository, {"config", "user.signingkey", key});
    }
    addHandStagedWork(f);
    const QByteArray before = worktreeUserState(f);
    const CleanupPlan plan = f.plan();
    auto filled = std::make_shared<bool>(false);
    auto skipped = std::make_shared<int>(0);
    f.runner->setInterceptor([&disk, point, filled, skipped](const CommandInvocation& invocation) -> std::optional<Result<CommandResult>> {
        if (!*filled && invocation.arguments.contains(point.command) && (*skipped)++ == point.skip) {
            *filled = true;
            disk.fill();
        }
        return std::nullopt;
    });

    const CleanupReceipt receipt = f.execute(plan);
    f.runner->setInterceptor({});

    const std::string summary = receipt.errorSummary.text().value_or("").toStdString();
    ASSERT_TRUE(*filled);
    ASSERT_EQ(f.stages().value(f.stages().size() - 2), point.failingStage) << summary;
    EXPECT_EQ(receipt.outcome, point.stagedCommitKept ? CleanupOutcome::partiallyCompleted : CleanupOutcome::failed);
    EXPECT_TRUE(receipt.errorSummary.text().value_or("").endsWith(" " + PreserveAndCleanRun::leftAsItWasText)) << summary;
    // Named for what it is: a full disk, not a hook nor signing.
    if (point.failingStage == committing) {
        EXPECT_TRUE(receipt.errorSummary.text().value_or("").startsWith("git commit failed with exit code 128. The disk that "
                                                                        "holds the repository is full"))
            << summary;
    }
    EXPECT_EQ(worktreeUserState(f), before);
    if (point.stagedCommitKept) {
        EXPECT_EQ(receipt.recoveryBranch, branch);
        EXPECT_EQ(receipt.stagedCommitSHA, f.sandbox.revision(f.repository, branch));
        EXPECT_EQ(f.git(f.repository, {"show", branch + ":src/app.txt"}), "staged by hand\n");
    } else {
        EXPECT_EQ(receipt.recoveryBranch, std::nullopt);
        f.git(f.repository, {"rev-parse", "--verify", "--quiet", "refs/heads/" + branch}, 1);
    }
    // The room set aside for going back is given back.
    EXPECT_FALSE(QFileInfo::exists(SpaceReserve::pathBeside(indexPath(f))));
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, DiskFillsDuringTheRun, ::testing::ValuesIn(fillingPoints),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace CleanupRunFullDisk
