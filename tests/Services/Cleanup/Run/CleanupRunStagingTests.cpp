// What the user has staged, over real git and a real remote: a staged deletion (of a file gone from
// the disk, or left there untracked or ignored), changes that git finds no difference in once it
// stages them, a version only the index holds, and a branch with no commit yet. Each run preserves
// all of it on the remote and removes the worktree, or puts the worktree back exactly.
#include "Services/Cleanup/PutBack/WorktreePutBack.h"
#include "Services/Cleanup/Run/DraftPullRequestOpener.h"
#include "Services/Cleanup/Run/PreserveAndCleanRun.h"
#include "Support/CleanupRunFixture.h"
#include "Support/RecoveryBranch.h"
#include "Support/WorktreeUserState.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace CleanupRunStaging {

using enum CleanupStage;

// A file's content at `revision`, or nothing when the revision has no such file.
std::optional<QByteArray> contentAt(const CleanupRunFixture& f, const QString& revision, const QString& path)
{
    if (f.git(f.repository, {"ls-tree", "--name-only", revision, "--", path}).isEmpty())
        return std::nullopt;
    return f.git(f.repository, {"show", revision + ":" + path});
}

// Commits `path` on the worktree's branch and publishes the branch, so that only what the test
// does next is unpreserved.
void commitAndPublish(CleanupRunFixture& f, const QString& path, const QByteArray& contents)
{
    f.write(path, contents);
    f.git(f.worktree, {"add", "--", path});
    f.git(f.worktree, {"commit", "--quiet", "--message", "add " + path});
    f.git(f.worktree, {"push", "--quiet", "--set-upstream", "origin", "feature"});
}

// Makes git see the file as possibly changed: its time stamp no longer matches the index.
void touch(const CleanupRunFixture& f, const QString& path)
{
    QFile file(f.worktree + "/" + path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-30), QFileDevice::FileModificationTime));
}

// The repository's own filter, which stores the files it is given other than they lie on disk
// (encrypted, say), and a file under it whose index entry is racily clean: its time stamp is no
// older than the index (written in the same second, as a checkout leaves its files, or by a clock
// that stands ahead), so git cannot tell by time stamps that it is unchanged and reads it. Read
// without the filter, the file differs from what the repository stores; read through it, as the
// user's `git status` refreshes the index here, it is the same.
void racilyCleanUnderTheRepositorysOwnFilter(CleanupRunFixture& f)
{
    f.git(f.worktree, {"config", "filter.rot.clean", "tr A-Za-z N-ZA-Mn-za-m"});
    f.git(f.worktree, {"config", "filter.rot.smudge", "tr A-Za-z N-ZA-Mn-za-m"});
    commitAndPublish(f, ".gitattributes", "*.secret filter=rot\n");
    commitAndPublish(f, "vault.secret", "password=hunter\n");
    QFile file(f.worktree + "/vault.secret");
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(600), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(f.git(f.worktree, {"status", "--porcelain"}), "");
    // The review reads it without the filter, and so takes it for changed.
    EXPECT_TRUE(f.plan().trackedPathsToCommit.contains("vault.secret"));
}

// Stops tracking `path` as users do (`git rm --cached`), with a `.gitignore` line when `ignored`:
// the commit records the deletion, and the file left on disk goes where an untracked or ignored
// file of its name goes. No ignored file is committed.
void stopTracking(CleanupRunFixture& f, const QString& path, bool ignored)
{
    commitAndPublish(f, path, "the contents of " + path.toUtf8() + "\n");
    f.git(f.worktree, {"rm", "--quiet", "--cached", path});
    if (ignored)
        f.write(".gitignore", ".env\nnode_modules/\n" + path.toUtf8() + "\n");
}

struct StagedWork {
    const char* name;
    std::function<void(CleanupRunFixture&)> prepare;
    // Each path's content in the preserved commit; nothing: the commit has no such file.
    QMap<QString, std::optional<QByteArray>> preserved;
    // Each path's content in the commit of the index as staged, the preserved commit's parent;
    // empty: the run makes no such commit.
    QMap<QString, QByteArray> staged;
    // The run commits nothing: the preserved commit is the one the worktree started at.
    bool nothingCommitted = false;
    // Each path's content in the Recovery Vault.
    QMap<QString, QByteArray> vaulted;
};

void PrintTo(const StagedWork& value, std::ostream* out)
{
    *out << value.name;
}

const StagedWork stagedWork[] = {
    {"ADeletionStagedAlone", [](CleanupRunFixture& f) { f.git(f.worktree, {"rm", "--quiet", "src/app.txt"}); },
     {{"src/app.txt", std::nullopt}, {"README.md", "hello\n"}}},
    {"ADeletionStagedBesideAnEdit",
     [](CleanupRunFixture& f) {
         f.git(f.worktree, {"rm", "--quiet", "README.md"});
         f.write("src/app.txt", "app, edited\n");
     },
     {{"README.md", std::nullopt}, {"src/app.txt", "app, edited\n"}}},
    // Left on disk untracked: committed among the untracked files, it undoes the deletion.
    {"ADeletionStagedOfAFileKeptOnDisk",
     [](CleanupRunFixture& f) { f.git(f.worktree, {"rm", "--quiet", "--cached", "src/app.txt"}); },
     {{"src/app.txt", "app\n"}}, {}, true},
    {"ALineEndingOnlyEditUnderTextAuto",
     [](CleanupRunFixture& f) {
         commitAndPublish(f, ".gitattributes", "* text=auto\n");
         f.write("src/app.txt", "app\r\n");
     },
     {{"src/app.txt", "app\n"}}, {}, true},
    {"ATouchedFileUnderTheRepositorysOwnFilter",
     [](CleanupRunFixture& f) {
         f.git(f.worktree, {"config", "filter.mask.clean", "sed s/SECRET/masked/"});
         f.git(f.worktree, {"config", "filter.mask.smudge", "sed s/masked/SECRET/"});
         commitAndPublish(f, ".gitattributes", "settings.conf filter=mask\n");
         commitAndPublish(f, "settings.conf", "password=SECRET\n");
         touch(f, "settings.conf");
     },
     {{"settings.conf", "password=masked\n"}}, {}, true},
    {"ARacilyCleanFileUnderTheRepositorysOwnFilter", racilyCleanUnderTheRepositorysOwnFilter,
     {{"vault.secret", "cnffjbeq=uhagre\n"}}, {}, true},
    {"ARacilyCleanFileUnderTheRepositorysOwnFilterBesideAnEdit",
     [](CleanupRunFixture& f) {
         racilyCleanUnderTheRepositorysOwnFilter(f);
         f.write("src/app.txt", "app, edited\n");
     },
     {{"vault.secret", "cnffjbeq=uhagre\n"}, {"src/app.txt", "app, edited\n"}}},
    // Lines dropped on disk after the file was staged: the staged version is kept too.
    {"AFileStagedThenEditedOnDisk",
     [](CleanupRunFixture& f) {
         f.write("src/app.txt", "app\nstaged lines\n");
         f.git(f.worktree, {"add", "src/app.txt"});
         f.write("src/app.txt", "app\n");
         f.write("notes/idea.txt", "an untracked idea\n");
     },
     {{"src/app.txt", "app\n"}, {"notes/idea.txt", "an untracked idea\n"}},
     {{"src/app.txt", "app\nstaged lines\n"}}},
    {"AFileNoLongerTrackedAndIgnored", [](CleanupRunFixture& f) { stopTracking(f, "config.local", true); },
     {{"config.local", std::nullopt}, {".gitignore", ".env\nnode_modules/\nconfig.local\n"}}},
    {"ACredentialsFileNoLongerTrackedAndIgnored", [](CleanupRunFixture& f) { stopTracking(f, "credentials.json", true); },
     {{"credentials.json", std::nullopt}, {".gitignore", ".env\nnode_modules/\ncredentials.json\n"}}, {}, false,
     {{"credentials.json", "the contents of credentials.json\n"}}},
    {"AKeyNoLongerTracked", [](CleanupRunFixture& f) { stopTracking(f, "id_rsa", false); }, {{"id_rsa", std::nullopt}}, {}, false,
     {{"id_rsa", "the contents of id_rsa\n"}}},
    {"AStagedFileBesideAnEditedOne",
     [](CleanupRunFixture& f) {
         f.write("draft.md", "staged draft\n");
         f.git(f.worktree, {"add", "draft.md"});
         f.write("src/app.txt", "app, edited\n");
     },
     {{"draft.md", "staged draft\n"}, {"src/app.txt", "app, edited\n"}}},
};

class RunOverStagedWork : public ::testing::TestWithParam<StagedWork> {};

TEST_P(RunOverStagedWork, PreservesAllOfItOnTheRemoteAndRemovesTheWorktree)
{
    const StagedWork& work = GetParam();
    CleanupRunFixture f;
    work.prepare(f);
    const QString start = f.head(f.worktree);
    const CleanupPlan plan = f.plan();
    ASSERT_TRUE(plan.requiresPreservation());

    const CleanupReceipt receipt = f.execute(plan);

    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or("").toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    ASSERT_TRUE(receipt.preservedCommitSHA.has_value());
    const QString preserved = *receipt.preservedCommitSHA;
    EXPECT_EQ(f.remoteBranch(branch), preserved);
    for (auto it = work.preserved.cbegin(); it != work.preserved.cend(); ++it)
        EXPECT_EQ(contentAt(f, preserved, it.key()), it.value()) << it.key().toStdString();
    ASSERT_EQ(receipt.recoveryVaultPaths.size(), work.vaulted.size());
    for (const QString& stored : receipt.recoveryVaultPaths) {
        QFile copy(stored);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << stored.toStdString();
        EXPECT_EQ(copy.readAll(), work.vaulted.value(QFileInfo(stored).fileName())) << stored.toStdString();
    }

    if (work.nothingCommitted) {
        EXPECT_EQ(preserved, start);
        EXPECT_FALSE(f.stages().contains(committing));
    }
    EXPECT_EQ(receipt.stagedCommitSHA.has_value(), !work.staged.isEmpty());
    if (work.staged.isEmpty()) {
        if (!work.nothingCommitted) {
            EXPECT_EQ(f.sandbox.revision(f.repository, preserved + "^"), start);
        }
        return;
    }
    // The index as staged, then the files as they were on disk, one on top of the other.
    ASSERT_TRUE(receipt.stagedCommitSHA.has_value());
    const QString staged = *receipt.stagedCommitSHA;
    EXPECT_EQ(f.sandbox.revision(f.repository, preserved + "^"), staged);
    EXPECT_EQ(f.sandbox.revision(f.repository, staged + "^"), start);
    for (auto it = work.staged.cbegin(); it != work.staged.cend(); ++it)
        EXPECT_EQ(contentAt(f, staged, it.key()), it.value()) << it.key().toStdString();
    EXPECT_FALSE(contentAt(f, staged, "notes/idea.txt").has_value());
    EXPECT_EQ(f.receipts->all(), (std::vector<CleanupReceipt>{receipt}));
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, RunOverStagedWork, ::testing::ValuesIn(stagedWork),
                         [](const auto& info) { return std::string(info.param.name); });

// A hook that refuses the commit of the files, after the commit of the index as staged: the
// worktree goes back as it was, and that commit stays on the recovery branch.
TEST(CleanupRunStaging, ACommitRefusedAfterTheIndexWasCommittedPutsTheWorktreeBack)
{
    CleanupRunFixture f;
    f.write("src/app.txt", "app\nstaged lines\n");
    f.git(f.worktree, {"add", "src/app.txt"});
    f.write("src/app.txt", "app\n");
    const QString start = f.head(f.worktree);
    const QByteArray before = worktreeUserState(f);
    f.sandbox.installHook(f.repository + "/.git", "pre-commit",
                          "#!/bin/sh\n[ \"$(git rev-parse HEAD)\" = " + start.toUtf8()
                              + " ] && exit 0\necho 'hook says no' >&2\nexit 1\n");

    const CleanupReceipt receipt = f.execute(f.plan());

    const std::string summary = receipt.errorSummary.text().value_or("").toStdString();
    EXPECT_EQ(receipt.outcome, CleanupOutcome::partiallyCompleted) << summary;
    EXPECT_TRUE(receipt.errorSummary.text().value_or("").contains("hook says no")) << summary;
    EXPECT_TRUE(receipt.errorSummary.text().value_or("").endsWith(PreserveAndCleanRun::leftAsItWasText)) << summary;
    EXPECT_EQ(worktreeUserState(f), before);
    EXPECT_EQ(receipt.recoveryBranch, branch);
    ASSERT_TRUE(receipt.stagedCommitSHA.has_value());
    EXPECT_EQ(receipt.preservedCommitSHA, receipt.stagedCommitSHA);
    EXPECT_EQ(f.sandbox.revision(f.repository, branch), *receipt.stagedCommitSHA);
    EXPECT_EQ(contentAt(f, branch, "src/app.txt"), QByteArray("app\nstaged lines\n"));
}

// Read through the filter, a file that changed after the run staged it is still uncommitted: the
// removal stops, saying what it found, and the worktree is back on its branch.
TEST(CleanupRunStaging, AFileUnderTheRepositorysOwnFilterChangedAfterItWasStagedStopsTheRemoval)
{
    CleanupRunFixture f;
    racilyCleanUnderTheRepositorysOwnFilter(f);
    f.onProgress = [&f](const CleanupProgress& progress) {
        if (progress.stage == pushing)
            f.write("vault.secret", "password=changed\n");
    };

    const CleanupReceipt receipt = f.execute(f.plan());

    const QString summary = receipt.errorSummary.text().value_or("");
    ASSERT_EQ(f.stages().value(f.stages().size() - 2), removingWorktree) << summary.toStdString();
    EXPECT_TRUE(summary.startsWith(Failure(TallowmereError::worktreeActive(
                                               f.worktree, "1 reviewed file(s) are still uncommitted: vault.secret."))
                                       .description()))
        << summary.toStdString();
    EXPECT_FALSE(summary.contains("exit code")) << summary.toStdString();
    EXPECT_TRUE(QFileInfo::exists(f.worktree));
    EXPECT_EQ(f.currentBranch(), "feature");
    EXPECT_EQ(f.git(f.worktree, {"status", "--porcelain"}), " M vault.secret\n");
}

// A branch with no commit yet: the recovery branch's first commit holds the work; a run that stops
// puts HEAD back on the branch, still without a commit, with its index as it was.
void unbornBranchWithWork(CleanupRunFixture& f)
{
    f.git(f.worktree, {"switch", "--quiet", "--orphan", "fresh"});
    f.writeWork();
    f.write("staged.txt", "staged, then changed\n");
    f.git(f.worktree, {"add", "staged.txt", "draft with space.md"});
    f.write("staged.txt", "changed\n");
}

TEST(CleanupRunStaging, ABranchWithNoCommitsYetIsPreservedAndRemoved)
{
    CleanupRunFixture f;
    unbornBranchWithWork(f);
    const CleanupPlan plan = f.plan();
    ASSERT_TRUE(WorktreePutBack::startCommit(plan.worktree.headSHA).isEmpty());
    ASSERT_TRUE(plan.requiresPreservation());

    const CleanupReceipt receipt = f.execute(plan);

    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or("").toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    ASSERT_TRUE(receipt.preservedCommitSHA.has_value());
    ASSERT_TRUE(receipt.stagedCommitSHA.has_value());
    EXPECT_EQ(f.remoteBranch(branch), receipt.preservedCommitSHA);
    EXPECT_TRUE(f.workIsInCommit(*receipt.preservedCommitSHA));
    EXPECT_EQ(contentAt(f, *receipt.preservedCommitSHA, "staged.txt"), QByteArray("changed\n"));
    EXPECT_EQ(contentAt(f, *receipt.stagedCommitSHA, "staged.txt"), QByteArray("staged, then changed\n"));
    EXPECT_EQ(f.git(f.repository, {"rev-list", "--count", *receipt.preservedCommitSHA}), "2\n");
    // The branch shares no history with the base: no pull request could be opened for it, and the
    // receipt says so, as the plan asked for one.
    EXPECT_TRUE(f.github->pullRequestRequests().isEmpty());
    ASSERT_TRUE(plan.createPullRequest);
    EXPECT_EQ(receipt.pullRequestWithheld, DraftPullRequestOpener::noSharedHistoryText("main"));
}

TEST(CleanupRunStaging, ABranchWithNoCommitsYetIsPutBackExactlyWhenThePushIsRejected)
{
    CleanupRunFixture f;
    unbornBranchWithWork(f);
    const QByteArray before = worktreeUserState(f);
    f.sandbox.installHook(f.remote, "pre-receive", "#!/bin/sh\necho 'remote says no' >&2\nexit 1\n");

    const CleanupReceipt receipt = f.execute(f.plan());

    const std::string summary = receipt.errorSummary.text().value_or("").toStdString();
    ASSERT_EQ(f.stages().value(f.stages().size() - 2), pushing) << summary;
    EXPECT_EQ(receipt.outcome, CleanupOutcome::partiallyCompleted) << summary;
    EXPECT_TRUE(receipt.errorSummary.text().value_or("").endsWith(" " + PreserveAndCleanRun::leftAsItWasText)) << summary;
    EXPECT_EQ(worktreeUserState(f), before);
    EXPECT_EQ(f.git(f.worktree, {"symbolic-ref", "HEAD"}), "refs/heads/fresh\n");
    f.git(f.worktree, {"rev-parse", "--verify", "--quiet", "HEAD"}, 1);
    // The run's commits stay on the recovery branch, and nothing reached the remote.
    EXPECT_EQ(receipt.recoveryBranch, branch);
    EXPECT_EQ(f.sandbox.revision(f.repository, branch), receipt.preservedCommitSHA);
    EXPECT_TRUE(f.workIsInCommit(branch));
    EXPECT_FALSE(f.remoteBranch(branch).has_value());
}

} // namespace CleanupRunStaging
