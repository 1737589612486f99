#include "Services/Cleanup/RemovalChecks/RemoteCommitCheck.h"
#include "Services/Cleanup/Run/CleanupPreflight.h"
#include "Support/ByteNamedFiles.h"
#include "Support/CleanupRunFixture.h"
#include "Support/RecoveryBranch.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

// A worktree whose commit the remote-tracking refs place on the remote: before it is removed
// without a push, the remote itself confirms that it holds the commit, or the commit is pushed to
// the recovery branch first. And a remote with a push URL of its own is checked where the push went.
namespace CleanupRunRemoteCopy {

std::string summary(const CleanupReceipt& receipt)
{
    return receipt.errorSummary.text().value_or("").toStdString();
}

// Whether a branch or tag of the bare repository `repository` holds `commit` (an object that no ref
// reaches goes with the next gc).
bool refHoldsCommit(const CleanupRunFixture& f, const QString& repository, const QString& commit)
{
    return !f.git(repository, {"for-each-ref", "--contains", commit, "--format=%(refname)", "refs/heads", "refs/tags"}).isEmpty();
}

// Commits a file on the worktree's branch and returns the commit.
QString commitInWorktree(CleanupRunFixture& f, const QString& name)
{
    f.write(name, name.toUtf8() + "\n");
    f.git(f.worktree, {"add", name});
    f.git(f.worktree, {"commit", "--quiet", "-m", name});
    return f.head(f.worktree);
}

// Leaves the worktree detached at its commit, with no local branch holding it.
void detachAndDropTheBranch(CleanupRunFixture& f)
{
    f.git(f.worktree, {"switch", "--quiet", "--detach"});
    f.git(f.repository, {"branch", "--quiet", "-D", "feature"});
}

struct RemoteClaim {
    const char* name;
    // Makes the state; returns the worktree's commit.
    std::function<QString(CleanupRunFixture&)> setUp;
    // The remote did not confirm the commit: it is pushed to the recovery branch first.
    bool pushes;
};

void PrintTo(const RemoteClaim& value, std::ostream* out)
{
    *out << value.name;
}

const RemoteClaim claims[] = {
    // The branch was deleted on the remote; "origin/tmp" is still here and is all that holds the commit.
    {"OnlyAStaleRemoteTrackingRefHoldsIt",
     [](CleanupRunFixture& f) {
         const QString commit = commitInWorktree(f, "tmp.txt");
         f.git(f.worktree, {"push", "--quiet", "origin", "HEAD:refs/heads/tmp"});
         f.git(f.remote, {"update-ref", "-d", "refs/heads/tmp"});
         detachAndDropTheBranch(f);
         return commit;
     },
     true},
    // Merged into main, which moved on there since the last fetch: the tip there is not known here.
    {"MergedIntoABranchThatMovedOnThere",
     [](CleanupRunFixture& f) {
         const QString commit = f.head(f.worktree);
         f.git(f.repository, {"switch", "--quiet", "-c", "elsewhere"});
         f.sandbox.commitFile(f.repository, "later.txt", "later\n");
         // Pushed by its URL, as another clone would: "origin/main" here stays where it was.
         f.git(f.repository, {"push", "--quiet", f.remote, "elsewhere:main"});
         f.git(f.repository, {"switch", "--quiet", "main"});
         f.git(f.repository, {"branch", "--quiet", "-D", "elsewhere"});
         // Nor does main here hold it any more.
         f.git(f.repository, {"switch", "--quiet", "--detach"});
         f.git(f.repository, {"branch", "--quiet", "-D", "main"});
         detachAndDropTheBranch(f);
         return commit;
     },
     true},
    // An ancestor of main's tip there, which is main's tip here too.
    {"AnAncestorOfABranchTipKnownHere",
     [](CleanupRunFixture& f) {
         const QString commit = f.head(f.worktree);
         f.sandbox.commitFile(f.repository, "later.txt", "later\n");
         f.git(f.repository, {"push", "--quiet", "origin", "main"});
         detachAndDropTheBranch(f);
         return commit;
     },
     false},
    {"TheTipOfABranchThere",
     [](CleanupRunFixture& f) {
         detachAndDropTheBranch(f);
         return f.head(f.worktree);
     },
     false},
    // Pushed, merged and deleted there ("delete branch on merge"); not fetched since, so
    // "origin/feature" is still here. The local branch keeps the commit, no remote does.
    {"OnABranchDeletedThereAfterItsMerge",
     [](CleanupRunFixture& f) {
         const QString commit = commitInWorktree(f, "merged.txt");
         f.git(f.worktree, {"push", "--quiet", "--set-upstream", "origin", "feature"});
         f.git(f.remote, {"update-ref", "-d", "refs/heads/feature"});
         return commit;
     },
     true},
    {"OnABranchAtATipThere", [](CleanupRunFixture& f) { return f.head(f.worktree); }, false},
};

class CommitSaidToBeOnTheRemote : public ::testing::TestWithParam<RemoteClaim> {};

TEST_P(CommitSaidToBeOnTheRemote, IsRemovedOnlyOnceTheRemoteHoldsIt)
{
    const RemoteClaim& claim = GetParam();
    CleanupRunFixture f;
    const QString commit = claim.setUp(f);
    const CleanupPlan plan = f.plan();
    ASSERT_TRUE(plan.worktree.tracking.headIsRemotelyPreserved);
    ASSERT_FALSE(plan.requiresPreservation());

    // The review is told before the run.
    const CleanupPreflightReport review = f.coordinator->preflight(plan.worktree, false);
    ASSERT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
    EXPECT_EQ(review.warnings.contains(CleanupPreflight::unconfirmedRemoteCopyWarning), claim.pushes);

    const CleanupReceipt receipt = f.execute(plan);

    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summary(receipt);
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    EXPECT_TRUE(refHoldsCommit(f, f.remote, commit));
    // Nothing the review did not offer: no pull request, no commit of the run's own.
    EXPECT_TRUE(f.github->pullRequestRequests().isEmpty());
    if (claim.pushes) {
        EXPECT_EQ(receipt.recoveryBranch, branch);
        EXPECT_EQ(receipt.preservedCommitSHA, commit);
        EXPECT_EQ(f.remoteBranch(branch), commit);
    } else {
        EXPECT_FALSE(receipt.recoveryBranch.has_value());
        EXPECT_FALSE(f.remoteBranch(branch).has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, CommitSaidToBeOnTheRemote, ::testing::ValuesIn(claims),
                         [](const auto& info) { return std::string(info.param.name); });

// The remote cannot be asked and the commit cannot be pushed: nothing changes.
TEST(CleanupRunRemoteCopy, ARemoteThatCannotBeAskedRefusesTheRemovalBeforeAnythingChanges)
{
    CleanupRunFixture f;
    claims[0].setUp(f);
    f.git(f.repository, {"remote", "set-url", "origin", f.sandbox.filePath("gone.git")});
    f.write(".env", "TOKEN=kept\n");
    const CleanupPlan plan = f.plan();
    ASSERT_TRUE(plan.worktree.tracking.headIsRemotelyPreserved);
    ASSERT_FALSE(plan.requiresPreservation());
    const auto state = [&f] {
        return f.git(f.worktree, {"status", "--porcelain=v2", "-z", "--branch", "--untracked-files=all", "--ignored=matching"})
               + f.git(f.worktree, {"rev-parse", "HEAD"}) + f.git(f.worktree, {"ls-files", "--stage", "-z"})
               + f.git(f.repository, {"for-each-ref", "--format=%(refname) %(objectname)"});
    };
    const QByteArray before = state();
    const auto files = ByteNamedFiles::beneath(f.worktree);

    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(receipt.outcome, CleanupOutcome::failed);
    EXPECT_EQ(summary(receipt), "The remote origin has no repository at its address that can be read. Check the remote's "
                                "address and that you may read the repository there, then try again. Git said: fatal: '"
                                    + f.sandbox.filePath("gone.git").toStdString()
                                    + "' does not appear to be a git repository.");
    EXPECT_EQ(state(), before);
    EXPECT_EQ(ByteNamedFiles::beneath(f.worktree), files);
    EXPECT_TRUE(f.vault->entries().empty());
}

// A commit that stays in the repository after the removal needs no word of the remote: with the
// remote out of reach, the worktree is cleaned without asking it.
struct LocallyHeld {
    const char* name;
    std::function<void(CleanupRunFixture&)> setUp;
};

void PrintTo(const LocallyHeld& value, std::ostream* out)
{
    *out << value.name;
}

const LocallyHeld locallyHeld[] = {
    {"DetachedAtACommitALocalBranchHolds", [](CleanupRunFixture& f) { f.git(f.worktree, {"switch", "--quiet", "--detach"}); }},
    {"DetachedAtACommitATagHolds",
     [](CleanupRunFixture& f) {
         commitInWorktree(f, "tagged.txt");
         f.git(f.worktree, {"push", "--quiet", "origin", "HEAD:refs/heads/tagged"});
         f.git(f.repository, {"tag", "kept", "feature"});
         detachAndDropTheBranch(f);
     }},
};

class CommitHeldHere : public ::testing::TestWithParam<LocallyHeld> {};

TEST_P(CommitHeldHere, IsCleanedWithTheRemoteOutOfReach)
{
    CleanupRunFixture f;
    GetParam().setUp(f);
    f.git(f.repository, {"remote", "set-url", "origin", f.sandbox.filePath("gone.git")});
    const QString commit = f.head(f.worktree);
    const CleanupPlan plan = f.plan();
    ASSERT_TRUE(plan.worktree.tracking.headIsRemotelyPreserved);
    ASSERT_FALSE(plan.requiresPreservation());

    const CleanupReceipt receipt = f.execute(plan);

    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summary(receipt);
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    EXPECT_FALSE(receipt.recoveryBranch.has_value());
    EXPECT_FALSE(f.git(f.repository, {"for-each-ref", "--contains", commit, "refs/heads", "refs/tags"}).isEmpty());
    for (const QStringList& arguments : f.runner->argumentLists())
        EXPECT_NE(arguments.value(0), "ls-remote") << arguments.join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, CommitHeldHere, ::testing::ValuesIn(locallyHeld),
                         [](const auto& info) { return std::string(info.param.name); });

// A worktree on a branch whose remote cannot be reached is cleaned on what the last fetch told: the
// branch keeps its commits here, and the review and the receipt say so.
TEST(CleanupRunRemoteCopy, ABranchWhoseRemoteCannotBeReachedIsCleanedOnTheLastFetch)
{
    CleanupRunFixture f;
    const QString commit = commitInWorktree(f, "pushed.txt");
    f.git(f.worktree, {"push", "--quiet", "--set-upstream", "origin", "feature"});
    f.git(f.repository, {"remote", "set-url", "origin", f.sandbox.filePath("gone.git")});
    const CleanupPlan plan = f.plan();
    ASSERT_TRUE(plan.worktree.tracking.headIsRemotelyPreserved);
    ASSERT_FALSE(plan.requiresPreservation());
    // What git said of the remote, not merely that it could not be reached.
    const QString said = "The remote origin has no repository at its address that can be read, so the commits were "
                         "checked against the last fetch: the local branch feature keeps them. Check the remote's "
                         "address and that you may read the repository there, then try again. Git said: fatal: '"
                         + f.sandbox.filePath("gone.git") + "' does not appear to be a git repository.";

    const CleanupPreflightReport review = f.coordinator->preflight(plan.worktree, false);
    ASSERT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
    EXPECT_EQ(review.remoteCopyAsOfLastFetch, said);
    EXPECT_FALSE(review.pushesUnconfirmedCommit);

    const CleanupReceipt receipt = f.execute(plan);

    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summary(receipt);
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    EXPECT_EQ(receipt.remoteCopyNote, said);
    EXPECT_FALSE(receipt.recoveryBranch.has_value());
    EXPECT_EQ(f.git(f.repository, {"rev-parse", "refs/heads/feature"}).trimmed(), commit.toLatin1());
    // As stored for the history.
    const auto stored = f.receipts->all();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(stored.front().remoteCopyNote, said);
}

// With push URLs of its own a remote is pushed to there; the check asks there too.
TEST(CleanupRunRemoteCopy, ARemoteWithAPushURLOfItsOwnIsCheckedWhereThePushWent)
{
    CleanupRunFixture f;
    const QString pushedTo = f.sandbox.makeBareRepository("pushed-to.git");
    f.git(f.repository, {"config", "remote.origin.pushurl", pushedTo});
    f.writeWork();
    const CleanupPlan plan = f.plan();
    ASSERT_TRUE(plan.requiresPreservation());

    const CleanupReceipt receipt = f.execute(plan);

    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summary(receipt);
    ASSERT_TRUE(receipt.preservedCommitSHA.has_value());
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    EXPECT_EQ(f.sandbox.git(pushedTo, {"rev-parse", "refs/heads/" + branch}).trimmed(), receipt.preservedCommitSHA->toLatin1());
    EXPECT_EQ(ByteNamedFiles::inCommit(f.sandbox, pushedTo, branch).value("notes/idea.txt"), "an untracked idea\n");
    EXPECT_FALSE(f.remoteBranch(branch).has_value());
}

} // namespace CleanupRunRemoteCopy
