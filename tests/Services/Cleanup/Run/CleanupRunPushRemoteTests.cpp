#include "Services/Cleanup/Run/CleanupCoordinator.h"
#include "Services/Cleanup/Run/PullRequestTarget.h"
#include "Support/AdvisedCommandShell.h"
#include "Support/CleanupRunFixture.h"
#include "Support/RecoveryBranch.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

// Where the recovery branch goes: the remote the user's own push of the branch reaches, named to
// git as a name whatever it reads like.
namespace CleanupRunPushRemote {

std::string summaryOf(const CleanupReceipt& receipt)
{
    return receipt.errorSummary.text().value_or("").toStdString();
}

bool anythingNamedPwned(const CleanupRunFixture& f)
{
    return QDirIterator(f.sandbox.path(), {"PWNED*"}, QDir::AllEntries | QDir::Hidden, QDirIterator::Subdirectories)
        .hasNext();
}

// A remote's name comes from the repository: one that reads as an option of ls-remote and push
// ("--exec" names the program git starts on the other side) is still only a name, from the
// preflight's question to the remote check after the removal.
TEST(CleanupRunPushRemote, ARemoteNamedLikeAnOptionRunsNothingAndReceivesTheWork)
{
    CleanupRunFixture f;
    const QString remoteName = "--exec=touch PWNED;:";
    f.git(f.repository, {"config", "remote." + remoteName + ".url", f.remote});
    f.git(f.repository, {"config", "remote.pushDefault", remoteName});
    f.writeWork();
    const CleanupPlan plan = f.plan();
    ASSERT_EQ(plan.remoteName, remoteName);

    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
    EXPECT_FALSE(anythingNamedPwned(f));
    ASSERT_TRUE(receipt.preservedCommitSHA.has_value());
    EXPECT_EQ(f.remoteBranch(branch), receipt.preservedCommitSHA);
    EXPECT_TRUE(f.workIsInCommit(*receipt.preservedCommitSHA));
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    // The words while it pushes name the remote and where the push goes.
    EXPECT_TRUE(f.progress().contains(CleanupProgress{CleanupStage::pushing, remoteName + " (" + f.remote + ")"}));
}

// Every ref of the bare repository `gitFolder`, one "<name> <commit>" line each.
QByteArray refsOf(const CleanupRunFixture& f, const QString& gitFolder)
{
    return f.git(gitFolder, {"for-each-ref", "--format=%(refname) %(objectname)"});
}

// The remote each command that reached a remote named (the name after "--").
QStringList remotesAsked(const CleanupRunFixture& f)
{
    QStringList named;
    for (const QStringList& arguments : f.runner->argumentLists()) {
        if (arguments.value(0) == "ls-remote" || arguments.value(0) == "push")
            named.append(arguments.value(arguments.indexOf("--") + 1));
    }
    return named;
}

// The project cloned as origin, which refuses every push of this contributor, and their fork added
// as "fork", where their own `git push` goes by their settings. A worktree with a commit, an edit
// and an untracked notes.txt: the recovery branch, notes included, goes to the fork alone, and the
// review's plan, the progress and every question to a remote name the fork.
TEST(CleanupRunPushRemote, TheRecoveryBranchGoesWhereTheUsersOwnPushOfTheBranchGoes)
{
    const std::pair<const char*, QStringList> settings[]{
        {"remote.pushDefault", {"config", "remote.pushDefault", "fork"}},
        {"branch.<name>.pushRemote", {"config", "branch.feature.pushRemote", "fork"}},
        // The branch's own remote, with origin still the remote the facts refer to.
        {"branch.<name>.remote", {"config", "branch.feature.remote", "fork"}},
    };
    for (const auto& [name, setting] : settings) {
        SCOPED_TRACE(name);
        CleanupRunFixture f;
        f.sandbox.installHook(f.remote, "pre-receive", "#!/bin/sh\necho 'Permission to org/repo denied' >&2\nexit 1\n");
        const QString fork = f.sandbox.makeBareRepository("fork.git");
        // A fork holds the project's branches.
        f.git(f.repository, {"push", "--quiet", fork, "main"});
        f.git(f.repository, {"remote", "add", "fork", fork});
        f.git(f.repository, {"fetch", "--quiet", "fork"});
        f.git(f.repository, setting);
        f.write("work.txt", "committed\n");
        f.git(f.worktree, {"add", "work.txt"});
        f.git(f.worktree, {"commit", "--quiet", "-m", "work"});
        f.work = {{"src/app.txt", "app, edited\n"}, {"notes.txt", "notes\n"}};
        f.writeWork();
        const QByteArray projectRefs = refsOf(f, f.remote);

        const CleanupPlan plan = f.plan();
        EXPECT_EQ(plan.remoteName, QString("fork"));
        f.runner->clear();
        const CleanupReceipt receipt = f.execute(plan);

        EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
        ASSERT_TRUE(receipt.preservedCommitSHA.has_value());
        EXPECT_EQ(f.git(fork, {"rev-parse", "refs/heads/" + branch}).trimmed(), receipt.preservedCommitSHA->toUtf8());
        EXPECT_EQ(f.git(fork, {"show", *receipt.preservedCommitSHA + ":notes.txt"}), "notes\n");
        EXPECT_EQ(refsOf(f, f.remote), projectRefs);
        EXPECT_TRUE(f.progress().contains(CleanupProgress{CleanupStage::pushing, "fork (" + fork + ")"}));
        // The preflight's question, the look before the push, the push and both checks after it.
        const QStringList asked = remotesAsked(f);
        EXPECT_GE(asked.size(), 5);
        EXPECT_EQ(asked.count("fork"), asked.size()) << asked.join(", ").toStdString();
        EXPECT_FALSE(QFileInfo::exists(f.worktree));
    }
}

// The project and a fork as "upstream" and "fork", none called origin, and no setting that says
// where the branch is pushed: the user's own `git push` has no destination, so the run pushes to
// neither and says how to name one; once the advised command has named the fork, the work goes there.
TEST(CleanupRunPushRemote, WithoutADestinationForAPlainPushNothingIsPushedUntilTheUserNamesOne)
{
    CleanupRunFixture f;
    const QString fork = f.sandbox.makeBareRepository("fork.git");
    f.git(f.repository, {"push", "--quiet", fork, "main"});
    f.git(f.repository, {"remote", "rename", "origin", "upstream"});
    f.git(f.repository, {"remote", "add", "fork", fork});
    f.git(f.repository, {"fetch", "--quiet", "fork"});
    f.writeWork();
    const QByteArray projectRefs = refsOf(f, f.remote);
    const QByteArray forkRefs = refsOf(f, fork);
    // The user's own push: "No configured push destination".
    f.git(f.worktree, {"push", "--dry-run"}, 128);
    const QByteArray statusBefore = f.git(f.worktree, {"status", "--porcelain=v1", "--untracked-files=all"});

    const CleanupPlan plan = f.plan();
    EXPECT_EQ(plan.remoteName, std::nullopt);
    const CleanupPreflightReport review = f.coordinator->preflight(plan.worktree, plan.requiresPreservation());
    ASSERT_FALSE(review.passed);
    const QString refusal = review.failures.value(0);
    EXPECT_EQ(refusal, CleanupPreflight::noPushDestinationText(plan.worktree));
    EXPECT_TRUE(refusal.contains("the remotes fork, upstream, none called origin")) << refusal.toStdString();
    EXPECT_EQ(f.currentBranch(), QString("feature"));
    EXPECT_EQ(f.git(f.worktree, {"status", "--porcelain=v1", "--untracked-files=all"}), statusBefore);
    EXPECT_TRUE(f.workIsInWorktree());
    EXPECT_EQ(refsOf(f, f.remote), projectRefs);
    EXPECT_EQ(refsOf(f, fork), forkRefs);

    const std::optional<QString> command = AdvisedCommandShell::advised(refusal);
    ASSERT_TRUE(command.has_value());
    ASSERT_TRUE(AdvisedCommandShell::run(f.sandbox.path(), *command));
    const CleanupPlan named = f.plan();
    ASSERT_EQ(named.remoteName, QString("fork"));
    const CleanupReceipt receipt = f.execute(named);
    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
    EXPECT_EQ(f.git(fork, {"rev-parse", "refs/heads/" + branch}).trimmed(), receipt.preservedCommitSHA.value_or("").toUtf8());
    EXPECT_EQ(refsOf(f, f.remote), projectRefs);
}

// Through a fork, the draft pull request goes from the fork's branch to the project's base, in the
// project's repository; with the branch's own pull request merged, none is opened and the review's
// warnings say why. The recovery branch is pushed either way.
TEST(CleanupRunPushRemote, ADraftPullRequestGoesFromTheForkToTheProjectUnlessTheBranchsOwnWasMerged)
{
    struct Case {
        const char* name;
        std::optional<PullRequestState> ownPullRequest;
        bool opens;
    };
    const Case cases[]{{"no pull request of the branch", std::nullopt, true},
                       {"the branch's pull request is open", PullRequestState::open, true},
                       {"the branch's pull request was merged", PullRequestState::merged, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanupRunFixture f;
        const QString fork = f.sandbox.makeBareRepository("fork.git");
        f.git(f.repository, {"push", "--quiet", fork, "main"});
        f.git(f.repository, {"remote", "add", "fork", fork});
        f.git(f.repository, {"config", "remote.pushDefault", "fork"});
        f.writeWork();
        CleanupPlan plan = f.plan();
        ASSERT_EQ(plan.remoteName, QString("fork"));
        ASSERT_TRUE(plan.createPullRequest);
        // The addresses as GitHub names them; git itself pushes by the remote's name.
        plan.worktree.remotes = {GitRemote{"fork", "git@github.com:dev/repo.git", "git@github.com:dev/repo.git"},
                                 GitRemote{"origin", "https://github.com/org/repo.git", "https://github.com/org/repo.git"}};
        if (c.ownPullRequest)
            plan.worktree.pullRequest = PullRequestInfo{.number = 3, .state = *c.ownPullRequest, .headRefName = "feature"};

        const CleanupPreflightReport review = f.coordinator->preflight(plan.worktree, plan.requiresPreservation());
        ASSERT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
        EXPECT_EQ(review.warnings.contains(PullRequestTarget::mergedText(3)), !c.opens);
        const CleanupReceipt receipt = f.execute(plan);

        EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
        EXPECT_EQ(f.git(fork, {"rev-parse", "refs/heads/" + branch}).trimmed(), receipt.preservedCommitSHA.value_or("").toUtf8());
        const auto requests = f.github->pullRequestRequests();
        EXPECT_EQ(f.stages().contains(CleanupStage::creatingPullRequest), c.opens);
        ASSERT_EQ(requests.size(), c.opens ? 1 : 0);
        if (c.opens) {
            EXPECT_EQ(requests[0].base, "main");
            EXPECT_EQ(requests[0].head, "dev:" + branch);
            EXPECT_EQ(requests[0].repository, QString("org/repo"));
            EXPECT_EQ(receipt.pullRequestNumber, 12);
        } else {
            EXPECT_FALSE(receipt.pullRequestURL.has_value());
        }
    }
}

} // namespace CleanupRunPushRemote
