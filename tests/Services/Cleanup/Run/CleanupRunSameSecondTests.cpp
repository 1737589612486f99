#include "Services/Cleanup/Run/CleanupCoordinator.h"
#include "Support/CleanupRunFixture.h"
#include "Support/RecoveryBranch.h"

#include <gtest/gtest.h>

#include <functional>

// A plan's recovery branch is named to the second. Two worktrees of one repository cleaned within
// the same second each get a branch of their own: the name is kept where it is free or is the
// worktree's own branch, else a suffix is added, before anything changes.
namespace SameSecondTesting {

// The linked worktree "worktrees/second" of the fixture's repository, on a new branch "second" with
// changes of its own, made the fixture's worktree.
void cleanTheSecondWorktree(CleanupRunFixture& f)
{
    const QString second = f.sandbox.path() + "/worktrees/second";
    f.git(f.repository, {"worktree", "add", "--quiet", "-b", "second", second});
    f.worktree = second;
    f.write("second.txt", "the second worktree's own work\n");
}

TEST(CleanupRunSameSecond, TwoWorktreesOfOneRepositoryEachPreserveToABranchOfTheirOwn)
{
    CleanupRunFixture f;
    f.writeWork();
    const CleanupPlan first = f.plan();
    cleanTheSecondWorktree(f);
    const CleanupPlan second = f.plan();
    ASSERT_EQ(first.recoveryBranch, branch);
    ASSERT_EQ(second.recoveryBranch, branch);

    const CleanupReceipt firstReceipt = f.execute(first);
    const CleanupReceipt secondReceipt = f.execute(second);

    ASSERT_EQ(firstReceipt.outcome, CleanupOutcome::succeeded) << firstReceipt.errorSummary.text().value_or("").toStdString();
    ASSERT_EQ(secondReceipt.outcome, CleanupOutcome::succeeded)
        << secondReceipt.errorSummary.text().value_or("").toStdString();
    EXPECT_EQ(firstReceipt.recoveryBranch, branch);
    EXPECT_EQ(secondReceipt.recoveryBranch, branch + "-2");
    // Each worktree's work on its own branch, here and on the remote; the first's left as it was pushed.
    EXPECT_EQ(f.remoteBranch(branch), firstReceipt.preservedCommitSHA);
    EXPECT_EQ(f.remoteBranch(branch + "-2"), secondReceipt.preservedCommitSHA);
    EXPECT_EQ(QString::fromUtf8(f.git(f.repository, {"show", secondReceipt.preservedCommitSHA.value_or("") + ":second.txt"})),
              "the second worktree's own work\n");
    // Said as the run went.
    EXPECT_TRUE(f.progress().contains(CleanupProgress{CleanupStage::creatingRecoveryBranch, branch + "-2"}));
}

struct WhereTheNameIsTaken {
    const char* name;
    std::function<void(CleanupRunFixture&)> setUp;
    QString chosen;
};

void PrintTo(const WhereTheNameIsTaken& value, std::ostream* out)
{
    *out << value.name;
}

const WhereTheNameIsTaken takings[] = {
    {"Nowhere", [](CleanupRunFixture&) {}, branch},
    {"ByAnotherWorktreesRecoveryBranchHere",
     [](CleanupRunFixture& f) { f.git(f.repository, {"branch", branch, "main"}); }, branch + "-2"},
    {"ByTheNameAndItsFirstSuffixHere",
     [](CleanupRunFixture& f) {
         f.git(f.repository, {"branch", branch, "main"});
         f.git(f.repository, {"branch", branch + "-2", "main"});
     },
     branch + "-3"},
    // Git cannot make a branch where one lies beneath its name.
    {"ByABranchBeneathTheSuffixedName",
     [](CleanupRunFixture& f) {
         f.git(f.repository, {"branch", branch, "main"});
         f.git(f.repository, {"branch", branch + "-2/kept", "main"});
     },
     branch + "-3"},
    // Pushed from another clone of the project: only the remote has it.
    {"OnTheRemoteTheBranchIsPushedTo",
     [](CleanupRunFixture& f) { f.git(f.remote, {"branch", branch, "main"}); }, branch + "-2"},
    // A run tried again: the worktree is on the branch a run of this plan made before it stopped.
    {"ByTheWorktreesOwnBranch", [](CleanupRunFixture& f) { f.git(f.worktree, {"switch", "--quiet", "--create", branch}); },
     branch},
};

class RecoveryBranchName : public ::testing::TestWithParam<WhereTheNameIsTaken> {};

TEST_P(RecoveryBranchName, IsChosenByTheReviewAndTheRunAlike)
{
    CleanupRunFixture f;
    f.writeWork();
    GetParam().setUp(f);
    const CleanupPlan plan = f.plan();
    ASSERT_EQ(plan.recoveryBranch, branch);

    const CleanupPreflightReport report = f.coordinator->preflight(
        plan.worktree, plan.requiresPreservation(), {.opensDraft = plan.createPullRequest, .recoveryBranch = plan.recoveryBranch});
    ASSERT_TRUE(report.passed) << report.failures.join(" ").toStdString();
    EXPECT_EQ(report.recoveryBranch, GetParam().chosen);

    const CleanupReceipt receipt = f.execute(plan);
    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or("").toStdString();
    EXPECT_EQ(receipt.recoveryBranch, GetParam().chosen);
    EXPECT_EQ(f.remoteBranch(GetParam().chosen), receipt.preservedCommitSHA);
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, RecoveryBranchName, ::testing::ValuesIn(takings),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace SameSecondTesting
