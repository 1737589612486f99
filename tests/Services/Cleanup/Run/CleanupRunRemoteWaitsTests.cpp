#include "Services/Cleanup/Run/CleanupPreflight.h"
#include "Support/CleanupRunFixture.h"
#include "Support/HeardWords.h"
#include "Support/StandInSsh.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

// How long the review and the run wait on remotes that do not answer: through an ssh wrapper that
// no connection limit reaches, and with several remotes to ask.
namespace CleanupRunRemoteWaits {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

std::string summaryText(const CleanupReceipt& receipt)
{
    return receipt.errorSummary.text().value_or("").toStdString();
}

// The wrapper's calls that went to a host, git's "-G" probe of what the program is left out.
QList<StandInSsh::Call> connections(const StandInSsh& ssh)
{
    QList<StandInSsh::Call> calls = ssh.calls();
    calls.removeIf([](const StandInSsh::Call& call) { return call.arguments.startsWith("-G "); });
    return calls;
}

TEST(CleanupRunSshWrapper, ReviewAndRunOfAnOfflineHostWaitNoLongerThanSshWould)
{
    CleanupRunFixture f;
    const StandInSsh ssh = StandInSsh::wrapper();
    const QString commit = f.pushBranchWithACommit();
    f.git(f.repository, {"remote", "set-url", "origin", "ssh://build.corp.example/repo"});
    f.git(f.repository, {"config", "core.sshCommand", ssh.path()});
    const CleanupPlan plan = f.plan();
    ASSERT_FALSE(plan.requiresPreservation());
    HeardWords told;
    const Steady::time_point started = Steady::now();

    const CleanupPreflightReport review = f.coordinator->preflight(plan.worktree, false, told.asking());
    ASSERT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_LT(Steady::now() - started, 30s);
    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryText(receipt);
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    // Asked once for review and run, with no option the wrapper would not know.
    const auto calls = connections(ssh);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_FALSE(calls[0].arguments.contains("ConnectTimeout")) << calls[0].arguments.toStdString();
    const auto words = told.words();
    ASSERT_EQ(words.size(), 1);
    EXPECT_EQ(words[0].second,
              "Asking the remote origin (ssh://build.corp.example/repo) whether it still holds commit " + commit.left(12) + "\u2026");
    EXPECT_LE(words[0].first, calls[0].started);
    ASSERT_TRUE(review.remoteCopyAsOfLastFetch);
    EXPECT_TRUE(review.remoteCopyAsOfLastFetch->startsWith("Git did not finish talking to the remote origin within ")) << review.remoteCopyAsOfLastFetch->toStdString();
    EXPECT_EQ(receipt.remoteCopyNote, review.remoteCopyAsOfLastFetch);
}

// Both remotes' remote-tracking refs hold the commit, so the review asks both, through the wrapper,
// at once: two silent hosts cost what one does, and one that answers ends the wait on the other.
TEST(CleanupRunSshWrapper, RemotesThatMustAllBeAskedAreAskedSideBySide)
{
    struct Case {
        const char* name;
        QStringList answering;
        Seconds connectionLimit;
        bool holds;
    };
    const Case cases[] = {
        {"BothSilent", {}, CleanupRunFixture::remoteConnectionLimit, false},
        // A limit far longer than the answer takes: only an ended wait keeps the review short.
        {"UpstreamAnswers", {"near.example"}, 20s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanupRunFixture f;
        f.coordinator = std::make_shared<CleanupCoordinator>(
            GitCommandRunner(f.runner, GitSandbox::gitPath()).withRemoteConnectionLimit(c.connectionLimit), f.github, f.vault,
            f.receipts, f.inspector, f.activeRepositories, f.clock, f.runRecords);
        // The host that answers waits until both questions have started: its answer settles the
        // check, and a question not yet started by then would never be asked.
        const StandInSsh ssh = StandInSsh::wrapper(c.answering, 40, 2);
        const QString commit = f.pushBranchWithACommit();
        f.git(f.repository, {"remote", "add", "upstream", f.remote});
        f.git(f.repository, {"fetch", "--quiet", "upstream"});
        const QString upstreamURL = "ssh://near.example" + f.remote;
        f.git(f.repository, {"remote", "set-url", "origin", "ssh://far.example/repo"});
        f.git(f.repository, {"remote", "set-url", "upstream", upstreamURL});
        f.git(f.repository, {"config", "core.sshCommand", ssh.path()});
        const CleanupPlan plan = f.plan();
        ASSERT_FALSE(plan.requiresPreservation());
        HeardWords told;
        const Steady::time_point started = Steady::now();

        const CleanupPreflightReport review = f.coordinator->preflight(plan.worktree, false, told.asking());

        const auto took = Steady::now() - started;
        ASSERT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
        const auto calls = connections(ssh);
        ASSERT_EQ(calls.size(), 2);
        // The second question began before the first could have been given up on.
        const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(CleanupRunFixture::remoteConnectionLimit);
        EXPECT_LT(calls[0].started.msecsTo(calls[1].started), limit.count());
        QStringList words;
        for (const auto& [when, said] : told.words())
            words.append(said);
        EXPECT_TRUE(words.contains("Asking each of the remotes origin (ssh://far.example/repo) and upstream (" + upstreamURL
                                   + ") whether it still holds commit " + commit.left(12) + "\u2026"))
            << words.join("\n").toStdString();
        if (c.holds) {
            EXPECT_LT(took, 10s);
            EXPECT_EQ(review.remoteCopyAsOfLastFetch, std::nullopt);
        } else {
            EXPECT_LT(took, 30s);
            ASSERT_TRUE(review.remoteCopyAsOfLastFetch);
            EXPECT_TRUE(review.remoteCopyAsOfLastFetch->startsWith("Git did not finish talking to the remote origin within ")) << review.remoteCopyAsOfLastFetch->toStdString();
            // The run goes by the review: neither is asked again.
            const CleanupReceipt receipt = f.execute(plan);
            EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryText(receipt);
            EXPECT_EQ(connections(ssh).size(), 2);
            EXPECT_LT(Steady::now() - started, 30s);
        }
    }
}

// ---- A push that stalls after the remote answered ----

// A server hook that waits on CI keeps git's push waiting after all of it was sent: before the
// update (pre-receive), or after it (post-receive), when the recovery branch is already there. The
// run says what it waits on, and once it gives up, whether the branch reached the remote; its
// record agrees.
TEST(CleanupRunPushStall, SaysWhatItWaitsOnAndWhetherTheBranchReachedTheRemote)
{
    struct Case {
        const char* hook;
        const char* said;
        bool reaches;
    };
    const Case cases[] = {
        {"post-receive", "waiting for CI", true},
        {"pre-receive", "checking with CI", false},
    };
    constexpr Seconds pushLimit{7};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hook);
        CleanupRunFixture f;
        f.coordinator = std::make_shared<CleanupCoordinator>(
            GitCommandRunner(f.runner, GitSandbox::gitPath()).withRemoteConnectionLimit(CleanupRunFixture::remoteConnectionLimit),
            f.github, f.vault, f.receipts, f.inspector, f.activeRepositories, f.clock, f.runRecords, pushLimit);
        f.sandbox.installHook(f.remote, c.hook, QByteArray("#!/bin/sh\necho '") + c.said + "'\nexec sleep 30\n");
        f.writeWork();
        const CleanupPlan plan = f.plan();
        ASSERT_TRUE(plan.requiresPreservation());
        const QString branch = plan.recoveryBranch;
        // The record as the run left it once it had asked the remote, before it put the worktree back.
        auto pushedOnRecord = std::make_shared<std::optional<bool>>();
        auto asked = std::make_shared<int>(0);
        f.runner->setInterceptor([&f, pushedOnRecord, asked](const CommandInvocation& invocation) -> std::optional<Result<CommandResult>> {
            const QString command = invocation.arguments.value(0);
            if (command == "push" || (*asked > 0 && command == "ls-remote"))
                ++*asked;
            else if (*asked > 1 && command != "config" && command != "remote" && !*pushedOnRecord && !f.runRecords->records().empty())
                *pushedOnRecord = f.runRecords->records().front().pushed;
            return std::nullopt;
        });

        const CleanupReceipt receipt = f.execute(plan);

        const QString waiting = QString("Waiting for the remote origin to finish accepting the push: all of it was sent, and a "
                                        "server hook may still be running. The remote said: ")
                                + c.said + ".";
        QStringList details;
        for (const CleanupProgress& progress : f.progress()) {
            if (progress.stage == CleanupStage::pushing)
                details.append(progress.detail.value_or(""));
        }
        EXPECT_TRUE(details.contains(waiting)) << details.join("\n").toStdString();
        EXPECT_TRUE(details.contains("Asking the remote origin whether the recovery branch " + branch + " reached it\u2026"))
            << details.join("\n").toStdString();

        const std::optional<QString> onRemote = f.remoteBranch(branch);
        ASSERT_TRUE(receipt.preservedCommitSHA);
        EXPECT_EQ(onRemote.has_value(), c.reaches);
        const QString arrived = c.reaches ? "The recovery branch " + branch + " reached the remote origin all the same, at commit "
                                                + receipt.preservedCommitSHA->left(7) + ": the work is there."
                                          : "The recovery branch " + branch
                                                + " was not on the remote origin when asked afterwards, but a server hook still "
                                                  "running there may let it in yet.";
        EXPECT_TRUE(receipt.errorSummary.text().value_or("").startsWith(
            "The push to the remote origin did not finish within 7 seconds: all of it was sent, and the remote had not finished "
            "accepting it (a server hook may have been running). The remote said: "
            + QString(c.said) + ". " + arrived + " "))
            << summaryText(receipt);
        if (c.reaches) {
            EXPECT_EQ(onRemote, receipt.preservedCommitSHA);
        }
        EXPECT_EQ(*pushedOnRecord, std::optional<bool>(c.reaches));
        // The work stays in the worktree, and the recovery branch holds the commit the summary names.
        EXPECT_EQ(receipt.outcome, CleanupOutcome::partiallyCompleted);
        EXPECT_EQ(receipt.recoveryBranch, branch);
        EXPECT_TRUE(f.workIsInWorktree());
        EXPECT_TRUE(f.workIsInCommit(branch));
    }
}

// A server's own receive goes on once the push that fed it was ended (a host reached over the
// network; here one in a session of its own): a pre-receive hook that waits on CI lets the recovery
// branch in after the run gave up and asked. The summary says where the branch stood when asked,
// never that it did not reach the remote.
TEST(CleanupRunPushStall, ABranchAServerHookMayStillLetInIsNotSaidToHaveMissedTheRemote)
{
    constexpr Seconds pushLimit{5};
    CleanupRunFixture f;
    f.coordinator = std::make_shared<CleanupCoordinator>(
        GitCommandRunner(f.runner, GitSandbox::gitPath()).withRemoteConnectionLimit(CleanupRunFixture::remoteConnectionLimit),
        f.github, f.vault, f.receipts, f.inspector, f.activeRepositories, f.clock, f.runRecords, pushLimit);
    const QString release = f.sandbox.path() + "/ci-done";
    f.sandbox.installHook(f.remote, "pre-receive",
                          "#!/bin/sh\necho 'checking with CI'\nwaited=0\n"
                          "while [ ! -e '" + release.toUtf8() + "' ] && [ $waited -lt 600 ]; do sleep 0.1; waited=$((waited + 1)); done\n");
    f.git(f.repository, {"config", "remote.origin.receivepack", "setsid git-receive-pack"});
    f.writeWork();
    const CleanupPlan plan = f.plan();
    ASSERT_TRUE(plan.requiresPreservation());
    const QString branch = plan.recoveryBranch;

    const CleanupReceipt receipt = f.execute(plan);

    const QString summary = receipt.errorSummary.text().value_or("");
    EXPECT_EQ(f.remoteBranch(branch), std::nullopt);
    EXPECT_TRUE(summary.contains("The recovery branch " + branch + " was not on the remote origin when asked afterwards, but a "
                                 "server hook still running there may let it in yet."))
        << summary.toStdString();
    EXPECT_FALSE(summary.contains("did not reach")) << summary.toStdString();
    ASSERT_TRUE(receipt.preservedCommitSHA);
    EXPECT_EQ(receipt.recoveryBranch, branch);
    EXPECT_TRUE(f.workIsInWorktree());

    // CI says yes: the server takes the branch in.
    QFile(release).open(QIODevice::WriteOnly);
    std::optional<QString> arrived;
    for (int attempt = 0; attempt < 600 && !arrived; ++attempt) {
        std::this_thread::sleep_for(50ms);
        arrived = f.remoteBranch(branch);
    }
    EXPECT_EQ(arrived, receipt.preservedCommitSHA);
}

// The repository's own pre-push hook runs a whole test suite and outlasts the push's limit. Git
// sent nothing and said nothing meanwhile: the words name the hook, not the network.
TEST(CleanupRunPushStall, APrePushHookThatOutlastsTheLimitIsNamedNotTheNetwork)
{
    constexpr Seconds pushLimit{5};
    CleanupRunFixture f;
    f.coordinator = std::make_shared<CleanupCoordinator>(
        GitCommandRunner(f.runner, GitSandbox::gitPath()).withRemoteConnectionLimit(CleanupRunFixture::remoteConnectionLimit),
        f.github, f.vault, f.receipts, f.inspector, f.activeRepositories, f.clock, f.runRecords, pushLimit);
    f.sandbox.installHook(f.repository + "/.git", "pre-push", "#!/bin/sh\necho 'running the test suite'\nexec sleep 30\n");
    f.writeWork();
    const CleanupPlan plan = f.plan();
    ASSERT_TRUE(plan.requiresPreservation());

    const CleanupReceipt receipt = f.execute(plan);

    const QString summary = receipt.errorSummary.text().value_or("");
    EXPECT_EQ(f.remoteBranch(plan.recoveryBranch), std::nullopt);
    EXPECT_TRUE(summary.startsWith("The push failed: git did not finish talking to the remote origin within 5 seconds. The "
                                   "repository's pre-push hook (" + f.repository + "/.git/hooks/pre-push) may still have been "
                                   "running, or the remote may not have answered: try again, and if it keeps happening, run "
                                   "the hook's checks yourself to see what keeps them waiting. "))
        << summary.toStdString();
    EXPECT_FALSE(summary.contains("network")) << summary.toStdString();
    EXPECT_TRUE(f.workIsInWorktree());
}

} // namespace CleanupRunRemoteWaits
