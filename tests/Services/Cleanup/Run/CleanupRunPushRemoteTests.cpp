#include "Services/Cleanup/DraftPullRequest/PullRequestTarget.h"
#include "Services/Cleanup/Run/CleanupCoordinator.h"
#include "Services/Cleanup/Run/PushDestinationAdvice.h"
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

// The fixture's worktree made again as `git worktree add -b feature <path> <start>` makes it: from
// a remote-tracking branch, the branch's remote is that remote and its upstream that branch.
void remakeWorktreeFrom(const CleanupRunFixture& f, const QString& start)
{
    f.git(f.repository, {"worktree", "remove", "--force", f.worktree});
    f.git(f.repository, {"branch", "--quiet", "-D", "feature"});
    f.git(f.repository, {"worktree", "add", "--quiet", "-b", "feature", f.worktree, start});
}

void refuseEveryPush(const CleanupRunFixture& f, const QString& gitFolder)
{
    f.sandbox.installHook(gitFolder, "pre-receive", "#!/bin/sh\necho 'Permission to org/repo denied' >&2\nexit 1\n");
}

// A commit, an edit and an untracked notes.txt in the worktree.
void writeCommitEditAndNotes(CleanupRunFixture& f)
{
    f.write("work.txt", "committed\n");
    f.git(f.worktree, {"add", "work.txt"});
    f.git(f.worktree, {"commit", "--quiet", "-m", "work"});
    f.work = {{"src/app.txt", "app, edited\n"}, {"notes.txt", "notes\n"}};
    f.writeWork();
}

// The run removed the worktree after pushing the recovery branch, notes included, to the remote
// `remoteName` (the bare repository `gitFolder`) alone: the project's refs are as they were, and
// the progress and every question to a remote (the preflight's, the look before the push, the
// push and both checks after it) name that remote.
void expectPushedThereAlone(const CleanupRunFixture& f, const CleanupReceipt& receipt, const QString& remoteName,
                            const QString& gitFolder, const QByteArray& projectRefs)
{
    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
    ASSERT_TRUE(receipt.preservedCommitSHA.has_value());
    EXPECT_EQ(f.git(gitFolder, {"rev-parse", "refs/heads/" + branch}).trimmed(), receipt.preservedCommitSHA->toUtf8());
    EXPECT_EQ(f.git(gitFolder, {"show", *receipt.preservedCommitSHA + ":notes.txt"}), "notes\n");
    EXPECT_EQ(refsOf(f, f.remote), projectRefs);
    // The push's words name the remote and the address the push goes to.
    EXPECT_TRUE(f.progress().contains(CleanupProgress{CleanupStage::pushing, remoteName + " (" + gitFolder + ")"}));
    const QStringList asked = remotesAsked(f);
    EXPECT_GE(asked.size(), 5);
    EXPECT_EQ(asked.count(remoteName), asked.size()) << asked.join(", ").toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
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
        refuseEveryPush(f, f.remote);
        const QString fork = f.sandbox.makeBareRepository("fork.git");
        // A fork holds the project's branches.
        f.git(f.repository, {"push", "--quiet", fork, "main"});
        f.git(f.repository, {"remote", "add", "fork", fork});
        f.git(f.repository, {"fetch", "--quiet", "fork"});
        f.git(f.repository, setting);
        writeCommitEditAndNotes(f);
        const QByteArray projectRefs = refsOf(f, f.remote);

        const CleanupPlan plan = f.plan();
        EXPECT_EQ(plan.remoteName, QString("fork"));
        f.runner->clear();
        const CleanupReceipt receipt = f.execute(plan);

        expectPushedThereAlone(f, receipt, "fork", fork, projectRefs);
    }
}

// The fork cloned as origin and the project added as upstream, as `gh repo fork --clone` lays them
// out; the project refuses this contributor's pushes. A worktree made from the project's main
// tracks upstream/main, a branch of another name, so git refuses a plain push of it to upstream and
// the user pushes it to origin, their fork: so does the run, notes included, and the project gains
// nothing. One made from origin/main goes there too.
TEST(CleanupRunPushRemote, AWorktreeMadeFromTheProjectsMainIsPushedToTheFork)
{
    for (const QString start : {"upstream/main", "origin/main"}) {
        SCOPED_TRACE(start.toStdString());
        CleanupRunFixture f;
        refuseEveryPush(f, f.remote);
        const QString fork = f.sandbox.makeBareRepository("fork.git");
        f.git(f.repository, {"push", "--quiet", fork, "main"});
        f.git(f.repository, {"remote", "rename", "origin", "upstream"});
        f.git(f.repository, {"remote", "add", "origin", fork});
        f.git(f.repository, {"fetch", "--quiet", "origin"});
        f.git(f.repository, {"remote", "set-head", "origin", "main"});
        remakeWorktreeFrom(f, start);
        writeCommitEditAndNotes(f);
        // The user's own plain push: "The upstream branch of your current branch does not match the
        // name of your current branch".
        f.git(f.worktree, {"push", "--dry-run"}, 128);
        const QByteArray projectRefs = refsOf(f, f.remote);

        const CleanupPlan plan = f.plan();
        EXPECT_EQ(plan.remoteName, QString("origin"));
        const CleanupPreflightReport review = f.coordinator->preflight(plan.worktree, plan.requiresPreservation());
        ASSERT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
        for (const QString& warning : review.warnings)
            EXPECT_FALSE(warning.contains("fork upstream")) << warning.toStdString();
        f.runner->clear();
        const CleanupReceipt receipt = f.execute(plan);

        expectPushedThereAlone(f, receipt, "origin", fork, projectRefs);
    }
}

// The project and a fork as "upstream" and "fork", none called origin, and no setting that says
// where the branch is pushed (a branch of its own, or one made from upstream/main, whose upstream
// has another name): the user's own `git push` goes nowhere, so the run pushes to neither. The
// refusal names both remotes with their addresses and gives a command for each; each makes the
// next plan push there, and once the user has named the fork, the work goes there.
TEST(CleanupRunPushRemote, WithoutADestinationForAPlainPushNothingIsPushedUntilTheUserNamesOne)
{
    struct Case {
        const char* name;
        std::optional<QString> start;
        QString says;
    };
    const Case cases[]{
        {"a branch of its own", std::nullopt,
         "Git does not know where a push of the branch feature goes: this repository has the remotes fork, upstream, "
         "none called origin, and no push setting names one. Nothing was pushed or changed."},
        {"a branch made from the project's main", QString("upstream/main"),
         "Git would not push the branch feature anywhere by itself: it follows upstream/main, a branch of another name, "
         "and this repository has the remotes fork, upstream, none called origin, and no push setting names one. "
         "Nothing was pushed or changed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanupRunFixture f;
        const QString fork = f.sandbox.makeBareRepository("fork.git");
        f.git(f.repository, {"push", "--quiet", fork, "main"});
        f.git(f.repository, {"remote", "rename", "origin", "upstream"});
        f.git(f.repository, {"remote", "add", "fork", fork});
        f.git(f.repository, {"fetch", "--quiet", "fork"});
        if (c.start)
            remakeWorktreeFrom(f, *c.start);
        f.writeWork();
        const QByteArray projectRefs = refsOf(f, f.remote);
        const QByteArray forkRefs = refsOf(f, fork);
        // The user's own push: "No configured push destination", or the upstream's other name.
        f.git(f.worktree, {"push", "--dry-run"}, 128);
        const QByteArray statusBefore = f.git(f.worktree, {"status", "--porcelain=v1", "--untracked-files=all"});

        const CleanupPlan plan = f.plan();
        EXPECT_EQ(plan.remoteName, std::nullopt);
        const CleanupPreflightReport review = f.coordinator->preflight(plan.worktree, plan.requiresPreservation());
        ASSERT_FALSE(review.passed);
        const QString refusal = review.failures.value(0);
        EXPECT_EQ(refusal, PushDestinationAdvice::refusal(plan.worktree));
        EXPECT_TRUE(refusal.startsWith(c.says)) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains("the remotes fork, upstream, none called origin")) << refusal.toStdString();
        EXPECT_EQ(f.currentBranch(), QString("feature"));
        EXPECT_EQ(f.git(f.worktree, {"status", "--porcelain=v1", "--untracked-files=all"}), statusBefore);
        EXPECT_TRUE(f.workIsInWorktree());
        EXPECT_EQ(refsOf(f, f.remote), projectRefs);
        EXPECT_EQ(refsOf(f, fork), forkRefs);

        // Every remote with its address and its own command, none picked for the user.
        const std::pair<QString, QString> remotes[]{{"fork", fork}, {"upstream", f.remote}};
        EXPECT_TRUE(refusal.contains("for fork (" + fork + "), run: ")) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains("for upstream (" + f.remote + "), run: ")) << refusal.toStdString();
        const QStringList commands = AdvisedCommandShell::advisedEach(refusal);
        ASSERT_EQ(commands.size(), 2) << refusal.toStdString();
        for (qsizetype index = 0; index < commands.size(); ++index) {
            ASSERT_TRUE(AdvisedCommandShell::run(f.sandbox.path(), commands[index]));
            EXPECT_EQ(f.plan().remoteName, remotes[index].first);
            f.git(f.repository, {"config", "--unset", "remote.pushDefault"});
        }

        ASSERT_TRUE(AdvisedCommandShell::run(f.sandbox.path(), commands[0]));
        const CleanupPlan named = f.plan();
        ASSERT_EQ(named.remoteName, QString("fork"));
        const CleanupReceipt receipt = f.execute(named);
        EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
        EXPECT_EQ(f.git(fork, {"rev-parse", "refs/heads/" + branch}).trimmed(), receipt.preservedCommitSHA.value_or("").toUtf8());
        EXPECT_EQ(refsOf(f, f.remote), projectRefs);
    }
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
