#include "Services/Cleanup/Run/CleanupPreflight.h"
#include "Support/ByteNamedFiles.h"
#include "Support/CleanupRunFixture.h"
#include "Support/GitHttpServer.h"
#include "Support/HeardWords.h"
#include "Support/StandInSsh.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>


#include <algorithm>
#include <chrono>
#include <stop_token>
#include <string>
#include <thread>

// A remote whose host does not answer (an ssh host whose packets are dropped) or refuses: the
// review says which remote it waits on and what it asks before it waits, waits a short while once
// for review and run together, can be stopped, and says what the remote did in git's own words.
namespace CleanupRunSilentRemote {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

std::string summaryOf(const CleanupReceipt& receipt)
{
    return receipt.errorSummary.text().value_or("").toStdString();
}

// The worktree's branch, merged and clean: pushed and at its remote-tracking ref. The remote then
// lives at an ssh:// address that `ssh` serves (the repository's own core.sshCommand). Returns the
// branch's commit.
QString pushedBranchBehind(CleanupRunFixture& f, const StandInSsh& ssh)
{
    const QString commit = f.pushBranchWithACommit();
    f.git(f.repository, {"remote", "set-url", "origin", "ssh://host/repo"});
    f.git(f.repository, {"config", "core.sshCommand", ssh.path()});
    return commit;
}

// Everything git and the folder would show of a change.
QByteArray stateOf(const CleanupRunFixture& f)
{
    return f.git(f.worktree, {"status", "--porcelain=v2", "-z", "--branch", "--untracked-files=all", "--ignored=matching"})
           + f.git(f.worktree, {"ls-files", "--stage", "-z"})
           + f.git(f.repository, {"for-each-ref", "--format=%(refname) %(objectname)"});
}

TEST(CleanupRunSilentRemote, ReviewAndRunWaitOnceBrieflyAndSayWhatTheyWaitFor)
{
    CleanupRunFixture f;
    const StandInSsh ssh = StandInSsh::silentHost();
    const QString commit = pushedBranchBehind(f, ssh);
    const CleanupPlan plan = f.plan();
    ASSERT_FALSE(plan.requiresPreservation());
    HeardWords heard;
    const Steady::time_point started = Steady::now();

    const CleanupPreflightReport review = f.coordinator->preflight(plan.worktree, false, heard.asking());
    ASSERT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
    const CleanupReceipt receipt = f.execute(plan);

    const auto took = Steady::now() - started;
    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    EXPECT_LT(took, 30s);
    // One wait for both, cut short by ssh itself.
    const auto calls = ssh.calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].arguments.startsWith("-o ConnectTimeout=3 ")) << calls[0].arguments.toStdString();
    // The review named the remote, its address and its question before it began to wait.
    const auto words = heard.words();
    ASSERT_EQ(words.size(), 1);
    EXPECT_EQ(words[0].second, "Asking the remote origin (ssh://host/repo) whether it still holds commit " + commit.left(12) + "\u2026");
    EXPECT_LE(words[0].first, calls[0].started);
    // What git said, in the review and the receipt alike.
    const QString said = "The remote origin did not answer in time, so the commits were checked against the last fetch: "
                         "the local branch feature keeps them. Connect to the remote's network (a VPN, say) and try "
                         "again. Git said: ssh: connect to host host port 22: Connection timed out.";
    EXPECT_EQ(review.remoteCopyAsOfLastFetch, said);
    EXPECT_EQ(receipt.remoteCopyNote, said);
    EXPECT_EQ(f.git(f.repository, {"rev-parse", "refs/heads/feature"}).trimmed(), commit.toLatin1());
}

// The run goes by the review's silence only while the worktree is as reviewed: once it changed,
// the remote is asked again, and the run says so while it waits.
TEST(CleanupRunSilentRemote, AWorktreeChangedSinceTheReviewAsksTheRemoteAgain)
{
    CleanupRunFixture f;
    const StandInSsh ssh = StandInSsh::silentHost();
    pushedBranchBehind(f, ssh);
    const CleanupPlan plan = f.plan();
    ASSERT_TRUE(f.coordinator->preflight(plan.worktree, false).passed);
    ASSERT_EQ(ssh.calls().size(), 1);
    // Rebuildable output: no work to keep, yet another state.
    f.write("node_modules/left-pad/index.js", "module.exports = 1;\n");

    const CleanupReceipt receipt = f.execute(plan);

    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
    EXPECT_EQ(ssh.calls().size(), 2);
    const QList<CleanupProgress> progress = f.progress();
    ASSERT_GE(progress.size(), 2);
    EXPECT_EQ(progress[1].stage, CleanupStage::preflight);
    EXPECT_TRUE(progress[1].detail.value_or("").startsWith("Asking the remote origin (ssh://host/repo) whether it still holds commit "))
        << progress[1].detail.value_or("").toStdString();
}

// Stopped while it waits, the review ends at once, its ssh with it, and nothing has changed.
TEST(CleanupRunSilentRemote, AStoppedWaitEndsAtOnceWithNothingChanged)
{
    CleanupRunFixture f;
    // Waits on past the limit: only the stop can end it within the test.
    const StandInSsh ssh = StandInSsh::silentHost(30, false);
    f.git(f.repository, {"remote", "set-url", "origin", "ssh://host/repo"});
    f.git(f.repository, {"config", "core.sshCommand", ssh.path()});
    f.writeWork();
    const CleanupPlan plan = f.plan();
    ASSERT_TRUE(plan.requiresPreservation());
    const QByteArray before = stateOf(f);
    const auto files = ByteNamedFiles::beneath(f.worktree);

    std::stop_source stop;
    HeardWords heard;
    CleanupPreflightReport review;
    std::thread asking([&] { review = f.coordinator->preflight(plan.worktree, true, heard.asking(stop.get_token())); });
    for (int waited = 0; waited < 200 && ssh.calls().isEmpty(); ++waited)
        QThread::msleep(50);
    ASSERT_FALSE(ssh.calls().isEmpty());
    const Steady::time_point stopped = Steady::now();
    stop.request_stop();
    asking.join();

    EXPECT_LT(Steady::now() - stopped, 5s);
    EXPECT_EQ(review, CleanupPreflightReport::failed(CleanupPreflight::cancelledText));
    ASSERT_EQ(heard.words().size(), 1);
    EXPECT_EQ(heard.words()[0].second, "Asking the remote origin (ssh://host/repo) for its branches, before the work is pushed there\u2026");
    // The ssh stand-in ends with git: gone, or a zombie no one has collected yet. A signal takes a
    // moment to end a process on a busy machine, far less than the stand-in's 30 s.
    const auto ended = [&ssh] {
        QFile status(QStringLiteral("/proc/%1/stat").arg(ssh.lastProcess()));
        return !status.open(QIODevice::ReadOnly) || status.readAll().contains(") Z ");
    };
    for (int waited = 0; waited < 100 && !ended(); ++waited)
        QThread::msleep(50);
    EXPECT_TRUE(ended()) << "the stand-in for ssh still runs";
    EXPECT_EQ(stateOf(f), before);
    EXPECT_EQ(ByteNamedFiles::beneath(f.worktree), files);
}

// ---- What the remote said ----

struct Answer {
    const char* name;
    // Makes ssh say what such a host says.
    std::function<StandInSsh()> ssh;
    // What the texts say of the remote, what to do, and git's words.
    QString clause;
    QString advice;
    QString gitSaid;
};

void PrintTo(const Answer& value, std::ostream* out)
{
    *out << value.name;
}

const Answer answers[] = {
    {"AKeyTheServerRefuses", [] { return StandInSsh::saying("git@host: Permission denied (publickey)."); },
     "The remote origin refused the SSH key",
     "Check that your SSH key is loaded in your SSH agent and added to your account on the server, then try again.",
     "git@host: Permission denied (publickey)."},
    {"AHostNameThatDoesNotResolve",
     [] { return StandInSsh::saying("ssh: Could not resolve hostname host: Name or service not known"); },
     "The host of the remote origin was not found",
     "Check the remote's address and your network connection (a company host may need its VPN), then try again.",
     "ssh: Could not resolve hostname host: Name or service not known."},
    {"AHostThatRefusesTheConnection",
     [] { return StandInSsh::saying("ssh: connect to host host port 22: Connection refused"); },
     "The remote origin could not be reached", "Check your network connection and the remote's address, then try again.",
     "ssh: connect to host host port 22: Connection refused."},
    {"AHostThatDoesNotAnswer", [] { return StandInSsh::silentHost(); }, "The remote origin did not answer in time",
     "Connect to the remote's network (a VPN, say) and try again.",
     "ssh: connect to host host port 22: Connection timed out."},
};

class WhatTheRemoteSaid : public ::testing::TestWithParam<Answer> {};

// The review of a merged branch, and the refusal of a worktree whose work must be pushed, each say
// what git said of the remote.
TEST_P(WhatTheRemoteSaid, IsWhatTheReviewAndTheRefusalSay)
{
    const Answer& answer = GetParam();
    const QString gitSaid = QStringLiteral("Git said: ") + answer.gitSaid;
    {
        CleanupRunFixture f;
        const StandInSsh ssh = answer.ssh();
        pushedBranchBehind(f, ssh);
        const CleanupPlan plan = f.plan();
        const CleanupPreflightReport review = f.coordinator->preflight(plan.worktree, false);
        ASSERT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
        EXPECT_EQ(review.remoteCopyAsOfLastFetch, answer.clause
                                                      + ", so the commits were checked against the last fetch: the local "
                                                        "branch feature keeps them. "
                                                      + answer.advice + " " + gitSaid);
    }
    {
        CleanupRunFixture f;
        const StandInSsh ssh = answer.ssh();
        f.git(f.repository, {"remote", "set-url", "origin", "ssh://host/repo"});
        f.git(f.repository, {"config", "core.sshCommand", ssh.path()});
        f.writeWork();
        const CleanupPlan plan = f.plan();
        ASSERT_TRUE(plan.requiresPreservation());
        const QByteArray before = stateOf(f);

        const CleanupReceipt receipt = f.execute(plan);

        EXPECT_EQ(receipt.outcome, CleanupOutcome::failed);
        EXPECT_EQ(summaryOf(receipt), (answer.clause + ". " + answer.advice + " " + gitSaid).toStdString());
        EXPECT_EQ(stateOf(f), before);
    }
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, WhatTheRemoteSaid, ::testing::ValuesIn(answers),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- What an http(s) remote said of the sign-in ----

struct SignIn {
    const char* name;
    // The credential helper git asks (a shell function, as users configure one).
    const char* helper;
    bool signsIn;
    QString clause;
    QString advice;
    // Git's words, with "<url>" for the remote's address.
    QString gitSaid;
};

void PrintTo(const SignIn& value, std::ostream* out)
{
    *out << value.name;
}

const SignIn signIns[] = {
    {"AnExpiredToken", "!f() { echo username=me; echo password=expired-token; }; f", true,
     "The remote origin refused the sign-in",
     "The saved password or token may have expired: sign in to the remote again, then try again.",
     "fatal: Authentication failed for '<url>/'."},
    {"AHelperThatFails", "!f() { exit 1; }; f", false, "The remote origin asked for a sign-in, and none was saved for it",
     "Sign in to the remote so that your credential helper keeps the sign-in, then try again.",
     "fatal: could not read Username for 'http://127.0.0.1:<port>': terminal prompts disabled."},
};

class WhatTheRemoteSaidOfTheSignIn : public ::testing::TestWithParam<SignIn> {};

TEST_P(WhatTheRemoteSaidOfTheSignIn, IsWhatTheReviewAndTheRefusalSay)
{
    const SignIn& signIn = GetParam();
    // A forge that refuses every sign-in it is offered.
    const QTemporaryDir served;
    GitHttpServer server(served.path());
    server.requireSignIn(GitHttpServer::SignIn::always, "me", "never-given");
    const QString url = server.url("project.git");
    const QString gitSaid = QStringLiteral("Git said: ")
                            + QString(signIn.gitSaid).replace("<url>", url).replace("<port>", QString::number(server.port()));
    const auto servedOverHttp = [&](CleanupRunFixture& f) {
        f.git(f.repository, {"remote", "set-url", "origin", url});
        f.git(f.repository, {"config", "credential.helper", signIn.helper});
    };
    {
        CleanupRunFixture f;
        f.pushBranchWithACommit();
        servedOverHttp(f);
        const CleanupPreflightReport review = f.coordinator->preflight(f.plan().worktree, false);
        ASSERT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
        EXPECT_EQ(review.remoteCopyAsOfLastFetch, signIn.clause
                                                      + ", so the commits were checked against the last fetch: the local "
                                                        "branch feature keeps them. "
                                                      + signIn.advice + " " + gitSaid);
    }
    {
        CleanupRunFixture f;
        servedOverHttp(f);
        f.writeWork();
        const CleanupPlan plan = f.plan();
        ASSERT_TRUE(plan.requiresPreservation());

        const CleanupReceipt receipt = f.execute(plan);

        EXPECT_EQ(receipt.outcome, CleanupOutcome::failed);
        EXPECT_EQ(summaryOf(receipt), (signIn.clause + ". " + signIn.advice + " " + gitSaid).toStdString());
    }
    const QList<GitHttpServer::Request> requests = server.requests();
    EXPECT_EQ(std::ranges::any_of(requests, &GitHttpServer::Request::offeredSignIn), signIn.signsIn);
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, WhatTheRemoteSaidOfTheSignIn, ::testing::ValuesIn(signIns),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace CleanupRunSilentRemote
