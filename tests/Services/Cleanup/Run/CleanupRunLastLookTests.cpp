#include "Services/Cleanup/Run/PreserveAndCleanRun.h"
#include "Support/ByteNamedFiles.h"
#include "Support/CleanupRunFixture.h"
#include "Support/RecoveryBranch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

// What the run looks at last before git removes a worktree: the files the Recovery Vault copied
// must still be what the copies hold, and the folder must be the worktree itself, not a link.
namespace CleanupRunLastLook {

std::string summary(const CleanupReceipt& receipt)
{
    return receipt.errorSummary.text().value_or("").toStdString();
}

// Everything of the worktree at `path` a user would see: HEAD, the index entries, every file's
// state, the stash and every file's bytes.
QByteArray stateOf(const CleanupRunFixture& f, const QString& path)
{
    QByteArray state = f.git(path, {"rev-parse", "--symbolic-full-name", "HEAD"}) + f.git(path, {"rev-parse", "HEAD"})
                       + f.git(path, {"ls-files", "--stage", "-z"})
                       + f.git(path, {"status", "--porcelain=v2", "-z", "--branch", "--untracked-files=all", "--ignored=matching"})
                       + f.git(path, {"stash", "list", "--format=%H %gs"});
    const QMap<QByteArray, QByteArray> files = ByteNamedFiles::beneath(path);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        state += it.key() + '=' + it.value() + '\n';
    return state;
}

// ---- Files changed after their copy ----

struct LateChange {
    const char* name;
    std::function<void(CleanupRunFixture&)> setUp;
    // The change made once the vault has copied the files, and the file it concerns.
    QString path;
    QByteArray contents;
};

void PrintTo(const LateChange& value, std::ostream* out)
{
    *out << value.name;
}

void ignoreSecretsFolder(CleanupRunFixture& f)
{
    QFile exclude(f.repository + "/.git/info/exclude");
    ASSERT_TRUE(exclude.open(QIODevice::Append));
    exclude.write("secrets/\n");
}

const LateChange lateChanges[] = {
    // With work to commit and push: the run puts the worktree back.
    {"EnvRewrittenWhileTheRunPushed", [](CleanupRunFixture& f) { f.writeWork(); }, ".env", "TOKEN=rotated\n"},
    {"FileAddedToAnArchivedFolder",
     [](CleanupRunFixture& f) {
         ignoreSecretsFolder(f);
         f.write("secrets/prod.key", "prod\n");
     },
     "secrets/new.key", "new\n"},
    {"ArchivedFileGrownByOneByte",
     [](CleanupRunFixture& f) {
         ignoreSecretsFolder(f);
         f.write("secrets/prod.key", "prod\n");
     },
     "secrets/prod.key", "prod\n\n"},
};

class VaultedFileChangedAfterItsCopy : public ::testing::TestWithParam<LateChange> {};

TEST_P(VaultedFileChangedAfterItsCopy, StopsTheRemovalNamingTheFileAndLeavesTheWorktree)
{
    const LateChange& change = GetParam();
    CleanupRunFixture f;
    change.setUp(f);
    CleanupPlan plan = f.plan();
    plan.createPullRequest = false;
    ASSERT_FALSE(plan.filesToArchive.isEmpty());
    const QByteArray before = stateOf(f, f.worktree);
    const QString file = f.worktree + "/" + change.path;
    QByteArray original;
    if (QFile readable(file); readable.open(QIODevice::ReadOnly))
        original = readable.readAll();
    f.onProgress = [&](const CleanupProgress& progress) {
        if (progress.stage == CleanupStage::removingWorktree)
            f.write(change.path, change.contents);
    };

    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(receipt.outcome, plan.requiresPreservation() ? CleanupOutcome::partiallyCompleted : CleanupOutcome::failed);
    EXPECT_FALSE(receipt.removalSucceeded);
    EXPECT_NE(summary(receipt).find("Files changed after the Recovery Vault copied them: " + change.path.toStdString() + "."),
              std::string::npos)
        << summary(receipt);
    ASSERT_TRUE(QFileInfo::exists(f.worktree));
    QFile changed(file);
    ASSERT_TRUE(changed.open(QIODevice::ReadOnly));
    EXPECT_EQ(changed.readAll(), change.contents);
    // Apart from the late change, the worktree is as it was.
    if (original.isNull())
        ASSERT_TRUE(QFile::remove(file));
    else
        f.write(change.path, original);
    EXPECT_EQ(stateOf(f, f.worktree), before);
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, VaultedFileChangedAfterItsCopy, ::testing::ValuesIn(lateChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The worktree's folder replaced by a link ----

TEST(CleanupRunLastLook, AFolderReplacedByALinkToAnotherWorktreeIsRefusedBeforeAnythingChanges)
{
    CleanupRunFixture f;
    f.writeWork();
    const CleanupPlan plan = f.plan();
    ASSERT_TRUE(plan.requiresPreservation());
    const QString other = f.sandbox.filePath("worktrees/other");
    f.git(f.repository, {"worktree", "add", "--quiet", "-b", "other", other});
    f.sandbox.writeFile(other, "draft.txt", "the other worktree's own draft\n");
    const QString moved = f.sandbox.filePath("worktrees/feature-moved");
    ASSERT_TRUE(QDir().rename(f.worktree, moved));
    ASSERT_TRUE(QFile::link(other, f.worktree));
    const QByteArray otherBefore = stateOf(f, other);
    const auto movedFiles = ByteNamedFiles::beneath(moved);
    const QByteArray branches = f.git(f.repository, {"for-each-ref", "--format=%(refname) %(objectname)"});

    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(receipt.outcome, CleanupOutcome::failed);
    EXPECT_EQ(summary(receipt),
              "This folder is not the worktree Git lists here: its folder is a symbolic link to another place.");
    EXPECT_EQ(stateOf(f, other), otherBefore);
    EXPECT_EQ(ByteNamedFiles::beneath(moved), movedFiles);
    EXPECT_EQ(f.git(f.repository, {"for-each-ref", "--format=%(refname) %(objectname)"}), branches);
    EXPECT_FALSE(f.remoteBranch(branch).has_value());
    EXPECT_TRUE(QFileInfo(f.worktree).isSymLink());
    EXPECT_TRUE(f.receipts->all().empty());
}

} // namespace CleanupRunLastLook
