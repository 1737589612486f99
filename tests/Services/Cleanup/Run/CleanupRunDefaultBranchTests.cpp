#include "Services/Cleanup/Run/CleanupPreflight.h"
#include "Support/CleanupRunFixture.h"
#include "Support/RecoveryBranch.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

// A repository whose remote's default branch is not known here, as everyday histories leave it:
// the commits no remote holds are still preserved before the worktree goes, and a worktree whose
// commits are all on the remote is still cleaned without a push.
namespace CleanupRunDefaultBranch {

struct History {
    const char* name;
    std::function<void(CleanupRunFixture&)> setUp;
    // The base of a draft pull request, where one can be known.
    std::optional<QString> base;
};

void PrintTo(const History& value, std::ostream* out)
{
    *out << value.name;
}

const History histories[] = {
    // Cloned while the default was master; the server renamed it to main and the user fetched with
    // --prune: "origin/HEAD" still names the missing "origin/master".
    {"ServerRenamedMasterToMainThenPruned",
     [](CleanupRunFixture& f) {
         f.git(f.remote, {"branch", "--quiet", "master", "main"});
         f.git(f.remote, {"symbolic-ref", "HEAD", "refs/heads/master"});
         f.git(f.repository, {"fetch", "--quiet", "origin"});
         f.git(f.repository, {"remote", "set-head", "origin", "master"});
         f.git(f.remote, {"symbolic-ref", "HEAD", "refs/heads/main"});
         f.git(f.remote, {"branch", "--quiet", "-D", "master"});
         f.git(f.repository, {"fetch", "--quiet", "--prune", "origin"});
         EXPECT_EQ(f.git(f.repository, {"symbolic-ref", "refs/remotes/origin/HEAD"}), "refs/remotes/origin/master\n");
     },
     QString("main")},
    // Started with `git init -b develop`, pushed with `git push -u origin develop`: no "origin/HEAD",
    // no main or master anywhere.
    {"StartedOnDevelop",
     [](CleanupRunFixture& f) {
         f.git(f.repository, {"branch", "--quiet", "-m", "main", "develop"});
         f.git(f.repository, {"push", "--quiet", "-u", "origin", "develop"});
         f.git(f.remote, {"symbolic-ref", "HEAD", "refs/heads/develop"});
         f.git(f.remote, {"branch", "--quiet", "-D", "main"});
         f.git(f.repository, {"remote", "set-head", "origin", "--delete"});
         f.git(f.repository, {"fetch", "--quiet", "--prune", "origin"});
     },
     std::nullopt},
};

class UnknownDefaultBranch : public ::testing::TestWithParam<History> {};

TEST_P(UnknownDefaultBranch, ACommitNoRemoteHoldsIsPushedAndAWorktreeWithoutOneIsCleanedWithoutAPush)
{
    CleanupRunFixture f;
    GetParam().setUp(f);
    f.write("fix.txt", "fix\n");
    f.git(f.worktree, {"add", "fix.txt"});
    f.git(f.worktree, {"commit", "--quiet", "-m", "fix"});
    const QString commit = f.head(f.worktree);
    const CleanupPlan plan = f.plan();
    ASSERT_TRUE(plan.requiresPreservation());

    const CleanupPreflightReport review = f.coordinator->preflight(plan.worktree, true);
    ASSERT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
    EXPECT_EQ(review.resolvedBaseBranch, GetParam().base);
    EXPECT_EQ(review.warnings.contains(CleanupPreflight::baseBranchUnknownWarning), !GetParam().base);

    const CleanupReceipt receipt = f.execute(plan);

    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or("").toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    EXPECT_EQ(receipt.recoveryBranch, branch);
    EXPECT_EQ(receipt.preservedCommitSHA, commit);
    EXPECT_EQ(f.remoteBranch(branch), commit);
    // A draft pull request only against a base the remote has.
    const auto requests = f.github->pullRequestRequests();
    ASSERT_EQ(requests.size(), GetParam().base ? 1 : 0);
    if (GetParam().base) {
        EXPECT_EQ(requests.first().base, *GetParam().base);
    }

    // A worktree on the default branch's commit, all of whose commits are on the remote.
    f.git(f.repository, {"worktree", "add", "--quiet", "-b", "merged", f.worktree, "HEAD"});
    const CleanupPlan merged = f.plan();
    ASSERT_FALSE(merged.requiresPreservation());

    const CleanupReceipt cleaned = f.execute(merged);

    ASSERT_EQ(cleaned.outcome, CleanupOutcome::succeeded) << cleaned.errorSummary.text().value_or("").toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    EXPECT_FALSE(cleaned.recoveryBranch.has_value());
    EXPECT_EQ(f.remoteBranch(branch), commit);
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, UnknownDefaultBranch, ::testing::ValuesIn(histories),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace CleanupRunDefaultBranch
