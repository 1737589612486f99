#include "Services/Cleanup/Run/CleanupGitSteps.h"
#include "Support/GitHttpServer.h"
#include "Support/PreservationFixture.h"
#include "Support/RecoveryBranch.h"
#include "Support/StandInSsh.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>

// A push that never came to an update the remote could refuse is told as the remote questions tell
// it: what the remote did, what to do and git's words; "rejected" is kept for a refused update.
namespace PushFailureTesting {

// The fixture's remote served over http, and an ssh for push addresses of their own.
struct PushSetting {
    PreservationFixture& fixture;
    GitHttpServer& server;
    const StandInSsh& ssh;

    void servedOverHttp() const
    {
        fixture.sandbox.git(fixture.repository, {"remote", "set-url", "origin", server.url("remote.git")});
    }
    void config(const QString& key, const QString& value) const
    {
        fixture.sandbox.git(fixture.repository, {"config", key, value});
    }
};

struct WhatThePushMet {
    const char* name;
    // What the ssh stand-in says, for a push address reached over ssh.
    QByteArray sshSays;
    std::function<void(const PushSetting&)> setUp;
    // The failure's text; "<url>" stands for the served repository's address, "<port>" for its port.
    QString said;
    // Git outlasts the push's time limit (a helper waiting on the user); real git is ended sooner.
    bool outlastsTheLimit = false;
};

void PrintTo(const WhatThePushMet& value, std::ostream* out)
{
    *out << value.name;
}

const WhatThePushMet pushes[] = {
    {"NoSavedSignInForAPublicProject", "",
     [](const PushSetting& s) {
         s.server.requireSignIn(GitHttpServer::SignIn::forPushes);
         s.servedOverHttp();
     },
     "The push failed: the remote origin asked for a sign-in, and none was saved for it. Sign in to the remote so that "
     "your credential helper keeps the sign-in, then try again. Git said: fatal: could not read Username for "
     "'http://127.0.0.1:<port>': terminal prompts disabled."},
    {"AnExpiredToken", "",
     [](const PushSetting& s) {
         s.server.requireSignIn(GitHttpServer::SignIn::forPushes);
         s.servedOverHttp();
         s.config("credential.helper", "!f() { echo username=me; echo password=expired; }; f");
     },
     "The push failed: the remote origin refused the sign-in. The saved password or token may have expired: sign in to "
     "the remote again, then try again. Git said: fatal: Authentication failed for '<url>/'."},
    {"AKeyThePushHostRefuses", "git@host: Permission denied (publickey).",
     [](const PushSetting& s) {
         s.config("remote.origin.pushurl", "ssh://host/remote.git");
         s.config("core.sshCommand", s.ssh.path());
     },
     "The push failed: the remote origin at its push address ssh://host/remote.git refused the SSH key. Check that your "
     "SSH key is loaded in your SSH agent and added to your account on the server, then try again. Git said: git@host: "
     "Permission denied (publickey)."},
    {"ACredentialHelperThatKeepsThePushWaiting", "",
     [](const PushSetting& s) {
         s.server.requireSignIn(GitHttpServer::SignIn::forPushes);
         s.servedOverHttp();
         s.config("credential.helper", "!f() { sleep 600; }; f");
     },
     "The push failed: git did not finish talking to the remote origin within 180 seconds. A sign-in prompt of your "
     "credential helper may be waiting (a keyring to unlock, a PIN to enter): answer it, or sign in to the remote once "
     "with git in a terminal, then try again.",
     true},
};

class PushFailure : public ::testing::TestWithParam<WhatThePushMet> {};

TEST_P(PushFailure, IsToldAsTheRemoteQuestionsTellIt)
{
    const WhatThePushMet& met = GetParam();
    PreservationFixture fixture;
    GitHttpServer server(fixture.sandbox.path());
    const StandInSsh ssh = StandInSsh::saying(met.sshSays);
    met.setUp({fixture, server, ssh});
    if (met.outlastsTheLimit) {
        fixture.runner->setInterceptor([](const CommandInvocation& invocation) -> std::optional<Result<CommandResult>> {
            if (invocation.arguments.value(0) != "push")
                return std::nullopt;
            return Result<CommandResult>(std::unexpected(Failure(TallowmereError::commandTimedOut("git push", 180))));
        });
    }
    const CleanupGitSteps steps = fixture.steps();
    const CleanupPlan plan = fixture.plan();
    ASSERT_TRUE(steps.createRecoveryBranch(plan).has_value());
    fixture.commitInWorktree("work.txt", "work\n");

    const auto pushed = steps.push(plan, branch);

    ASSERT_FALSE(pushed.has_value());
    EXPECT_EQ(pushed.error().description(), QString(met.said)
                                                .replace("<url>", server.url("remote.git"))
                                                .replace("<port>", QString::number(server.port())));
    EXPECT_EQ(fixture.remoteBranch(branch), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, PushFailure, ::testing::ValuesIn(pushes),
                         [](const auto& info) { return std::string(info.param.name); });

// A push the repository's own pre-push hook stopped: git ran the hook before sending anything and
// printed only what the hook printed. Whatever the hook's words (a test that could not reach its
// database, one that timed out), the remote is not blamed.
struct WhatAHookPrinted {
    const char* name;
    std::function<void(PreservationFixture&)> install;
    // The failure's text; "<repository>" and "<worktree>" stand for the fixture's folders.
    QString said;
};

void PrintTo(const WhatAHookPrinted& value, std::ostream* out)
{
    *out << value.name;
}

void writeExecutable(const QString& path, const QByteArray& script)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                        | QFile::ReadOther | QFile::ExeOther);
}

// A hook manager's hooks folder as husky sets it up: `core.hooksPath=.husky/_`, named relative to
// the worktree, whose pre-push runs the project's own `.husky/pre-push`.
void installHusky(PreservationFixture& f, const QByteArray& projectHook)
{
    f.sandbox.writeFile(f.worktree, ".husky/pre-push", projectHook);
    f.sandbox.writeFile(f.worktree, ".husky/_/README", "");
    writeExecutable(f.worktree + "/.husky/_/pre-push", "#!/bin/sh\nexec sh -e \"$(dirname \"$0\")/../pre-push\"\n");
    f.sandbox.git(f.repository, {"config", "core.hooksPath", ".husky/_"});
}

const WhatAHookPrinted hooks[] = {
    {"TestsThatCouldNotReachTheirDatabase",
     [](PreservationFixture& f) {
         f.installHook(f.repository + "/.git", "pre-push",
                       "#!/bin/sh\necho 'running 12 tests'\n"
                       "echo 'psql: error: connection to server at \"localhost\", port 5432 failed: Connection refused' >&2\n"
                       "echo '1 test failed' >&2\nexit 1\n");
     },
     "The push failed: the repository's pre-push hook (<repository>/.git/hooks/pre-push) stopped it, so nothing was sent "
     "to the remote origin. The hook said: running 12 tests psql: error: connection to server at \"localhost\", port 5432 "
     "failed: Connection refused 1 test failed. Fix what the hook found, then try again: Tallowmere never skips a hook."},
    // A hook manager's hooks folder, named relative to the worktree as husky names it; its hook runs
    // the project's own script.
    {"AHookManagersTestsThatTimedOut",
     [](PreservationFixture& f) { installHusky(f, "echo 'Timed out after 5000 ms waiting for the test server'\nexit 1\n"); },
     "The push failed: the repository's pre-push hook (<worktree>/.husky/_/pre-push) stopped it, so nothing was sent to "
     "the remote origin. The hook said: Timed out after 5000 ms waiting for the test server. Fix what the hook found, "
     "then try again: Tallowmere never skips a hook."},
    {"AHookThatSaysNothing",
     [](PreservationFixture& f) { f.installHook(f.repository + "/.git", "pre-push", "#!/bin/sh\nexit 1\n"); },
     "The push failed: the repository's pre-push hook (<repository>/.git/hooks/pre-push) stopped it, so nothing was sent "
     "to the remote origin. The hook printed nothing. Fix what the hook found, then try again: Tallowmere never skips a "
     "hook."},
};

class PushAPrePushHookStopped : public ::testing::TestWithParam<WhatAHookPrinted> {};

TEST_P(PushAPrePushHookStopped, SaysTheHookStoppedItAndNothingWasSent)
{
    PreservationFixture fixture;
    GetParam().install(fixture);
    const CleanupGitSteps steps = fixture.steps();
    const CleanupPlan plan = fixture.plan();
    ASSERT_TRUE(steps.createRecoveryBranch(plan).has_value());
    fixture.commitInWorktree("work.txt", "work\n");

    const auto pushed = steps.push(plan, branch);

    ASSERT_FALSE(pushed.has_value());
    EXPECT_EQ(pushed.error().description(),
              QString(GetParam().said).replace("<repository>", fixture.repository).replace("<worktree>", fixture.worktree));
    EXPECT_EQ(fixture.remoteBranch(branch), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, PushAPrePushHookStopped, ::testing::ValuesIn(hooks),
                         [](const auto& info) { return std::string(info.param.name); });

// With a pre-push hook in the repository, what the remote or the way to it did is told as before:
// git either never came to the hook (no connection, no sign-in) or the hook let the push go and the
// remote refused it, which git lists by ref.
struct ANeighbourOfAHook {
    const char* name;
    // The hook: one that fails, for a push git never gets to run it for; one that passes, noisily, else.
    QByteArray hook;
    std::function<void(PreservationFixture&, GitHttpServer&)> setUp;
    // What the text begins with, and what it holds besides; "<url>" and "<port>" as above.
    QString begins;
    QString holds;
};

void PrintTo(const ANeighbourOfAHook& value, std::ostream* out)
{
    *out << value.name;
}

const QByteArray failingHook = "#!/bin/sh\necho 'Connection refused' >&2\necho 'Timed out' >&2\nexit 1\n";
const QByteArray passingHook = "#!/bin/sh\necho 'Connection refused' >&2\necho 'Timed out' >&2\nexit 0\n";

const ANeighbourOfAHook neighbours[] = {
    {"TheRemotesOwnHookRefusesIt", passingHook,
     [](PreservationFixture& f, GitHttpServer&) {
         f.installHook(f.remote, "pre-receive", "#!/bin/sh\necho 'recovery branches are not welcome here' >&2\nexit 1\n");
     },
     "The push was rejected. ", "(pre-receive hook declined)"},
    {"TheBranchAppearedThereAtAnotherCommit", passingHook,
     [](PreservationFixture& f, GitHttpServer&) {
         // Between the question whether the remote has the branch and the push itself.
         f.runner->setInterceptor([&f](const CommandInvocation& invocation) -> std::optional<Result<CommandResult>> {
             if (invocation.arguments.value(0) == "push") {
                 const QString other = QString::fromUtf8(
                     f.sandbox.git(f.remote, {"commit-tree", "-m", "someone else's", "main^{tree}"})).trimmed();
                 f.sandbox.git(f.remote, {"update-ref", "refs/heads/" + branch, other});
             }
             return std::nullopt;
         });
     },
     "The push was rejected. ", "! [rejected]"},
    {"TheHostRefusesTheConnection", failingHook,
     [](PreservationFixture& f, GitHttpServer&) {
         f.sandbox.git(f.repository, {"remote", "set-url", "origin", "http://127.0.0.1:1/remote.git"});
     },
     "The push failed: the remote origin could not be reached. Check your network connection and the remote's address, "
     "then try again. Git said: fatal: unable to access 'http://127.0.0.1:1/remote.git/': Failed to connect to 127.0.0.1 "
     "port 1 after ",
     "Couldn't connect to server."},
    {"TheSignInIsRefused", failingHook,
     [](PreservationFixture& f, GitHttpServer& server) {
         server.requireSignIn(GitHttpServer::SignIn::forPushes);
         f.sandbox.git(f.repository, {"remote", "set-url", "origin", server.url("remote.git")});
         f.sandbox.git(f.repository, {"config", "credential.helper", "!f() { echo username=me; echo password=expired; }; f"});
     },
     "The push failed: the remote origin refused the sign-in. The saved password or token may have expired: sign in to "
     "the remote again, then try again. Git said: fatal: Authentication failed for '<url>/'.",
     ""},
};

class PushWithAPrePushHook : public ::testing::TestWithParam<ANeighbourOfAHook> {};

TEST_P(PushWithAPrePushHook, IsToldAsWhatTheRemoteDid)
{
    const ANeighbourOfAHook& neighbour = GetParam();
    PreservationFixture fixture;
    GitHttpServer server(fixture.sandbox.path());
    fixture.installHook(fixture.repository + "/.git", "pre-push", neighbour.hook);
    neighbour.setUp(fixture, server);
    const CleanupGitSteps steps = fixture.steps();
    const CleanupPlan plan = fixture.plan();
    ASSERT_TRUE(steps.createRecoveryBranch(plan).has_value());
    fixture.commitInWorktree("work.txt", "work\n");

    const auto pushed = steps.push(plan, branch);

    ASSERT_FALSE(pushed.has_value());
    const QString said = pushed.error().description();
    const auto filled = [&](QString text) {
        return text.replace("<url>", server.url("remote.git")).replace("<port>", QString::number(server.port()));
    };
    EXPECT_TRUE(said.startsWith(filled(neighbour.begins))) << said.toStdString();
    EXPECT_TRUE(said.contains(filled(neighbour.holds))) << said.toStdString();
    EXPECT_FALSE(said.contains("pre-push hook")) << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, PushWithAPrePushHook, ::testing::ValuesIn(neighbours),
                         [](const auto& info) { return std::string(info.param.name); });

// A hook manager's pre-push hook (husky's, there in every project that uses it) usually passes: git
// then sends, and what fails from there on is the remote's or the connection's, told with git's own
// lines, never the hook's passing words. Only a hook that failed, before git sent anything, is named.
struct HowFarThePushGot {
    const char* name;
    // The project's own `.husky/pre-push`.
    QByteArray hook;
    std::function<void(PreservationFixture&, GitHttpServer&, const StandInSsh&)> setUp;
    // The failure's text, whole; or, where `alsoSays` names lines whose order git leaves open, how it
    // begins. "<worktree>" stands for the fixture's worktree.
    QString said;
    QStringList alsoSays;
    // The hook let the push go: none of its words is told.
    bool hookPasses;
    // The push's data reached the web server.
    bool posted;
};

void PrintTo(const HowFarThePushGot& value, std::ostream* out)
{
    *out << value.name;
}

// Test names on both of the hook's outputs, and a test's own words of a refused connection.
const QByteArray testsPass = "echo '> vitest run'\n"
                             "echo 'PASS src/cart.test.ts (12 tests)'\n"
                             "echo 'PASS src/db.test.ts (9 tests): retried after Connection refused' >&2\n"
                             "echo 'Tests 21 passed (21)'\n"
                             "exit 0\n";
// The hook's own git could not fetch the base branch: git's words, but the hook's.
const QByteArray testsFail = "echo '> vitest run'\n"
                             "echo 'FAIL src/sync.test.ts > pulls the base branch'\n"
                             "echo 'fatal: the remote end hung up unexpectedly' >&2\n"
                             "echo 'Tests 1 failed | 20 passed (21)' >&2\n"
                             "exit 1\n";

void servedOverHttp(PreservationFixture& f, const GitHttpServer& server)
{
    f.sandbox.git(f.repository, {"remote", "set-url", "origin", server.url("remote.git")});
}

const HowFarThePushGot howFar[] = {
    {"PassesAndAProxyAnswersThePushWith413", testsPass,
     [](PreservationFixture& f, GitHttpServer& server, const StandInSsh&) {
         server.answerPushDataWith("413 Request Entity Too Large",
                                   "<html><body><h1>413 Request Entity Too Large</h1></body></html>\n");
         servedOverHttp(f, server);
     },
     "The push failed: the server of the remote origin answered HTTP 413 (Content Too Large). Git said: error: RPC "
     "failed; HTTP 413 curl 22 The requested URL returned error: 413 send-pack: unexpected disconnect while reading "
     "sideband packet fatal: the remote end hung up unexpectedly.",
     {},
     true,
     true},
    {"PassesAndTheServerClosesTheConnectionMidPush", testsPass,
     [](PreservationFixture& f, GitHttpServer& server, const StandInSsh&) {
         server.dropPushData();
         servedOverHttp(f, server);
     },
     "The push failed: the connection to the remote origin ended before git was done. The server, or something between "
     "it and this computer (a proxy, a firewall, the network), closed the connection: try again, and if it keeps "
     "happening, check your network connection. Git said: error: RPC failed; curl 52 Empty reply from server send-pack: "
     "unexpected disconnect while reading sideband packet fatal: the remote end hung up unexpectedly.",
     {},
     true,
     true},
    {"PassesAndTheSshConnectionDropsMidPush", testsPass,
     [](PreservationFixture& f, GitHttpServer&, const StandInSsh& ssh) {
         f.sandbox.git(f.repository, {"remote", "set-url", "origin", "ssh://host/remote.git"});
         f.sandbox.git(f.repository, {"config", "core.sshCommand", ssh.path()});
     },
     "The push failed: the connection to the remote origin ended before git was done. The server, or something between "
     "it and this computer (a proxy, a firewall, the network), closed the connection: try again, and if it keeps "
     "happening, check your network connection. Git said: ",
     {"Connection to host closed by remote host.", "send-pack: unexpected disconnect while reading sideband packet",
      "fatal: the remote end hung up unexpectedly."},
     true,
     false},
    {"FailsWithItsOwnGitsWordsOfARemoteThatHungUp", testsFail,
     [](PreservationFixture& f, GitHttpServer& server, const StandInSsh&) {
         server.answerPushDataWith("413 Request Entity Too Large", "");
         servedOverHttp(f, server);
     },
     "The push failed: the repository's pre-push hook (<worktree>/.husky/_/pre-push) stopped it, so nothing was sent to "
     "the remote origin. The hook said: > vitest run FAIL src/sync.test.ts > pulls the base branch fatal: the remote end "
     "hung up unexpectedly Tests 1 failed | 20 passed (21). Fix what the hook found, then try again: Tallowmere never "
     "skips a hook.",
     {},
     false,
     false},
};

class PushWithAHookManagersHook : public ::testing::TestWithParam<HowFarThePushGot> {};

TEST_P(PushWithAHookManagersHook, IsToldByHowFarGitGot)
{
    const HowFarThePushGot& row = GetParam();
    PreservationFixture fixture;
    GitHttpServer server(fixture.sandbox.path());
    const StandInSsh ssh = StandInSsh::droppingPushesIn(fixture.sandbox.path());
    installHusky(fixture, row.hook);
    row.setUp(fixture, server, ssh);
    const CleanupGitSteps steps = fixture.steps();
    const CleanupPlan plan = fixture.plan();
    ASSERT_TRUE(steps.createRecoveryBranch(plan).has_value());
    fixture.commitInWorktree("work.txt", "work\n");

    const auto pushed = steps.push(plan, branch);

    ASSERT_FALSE(pushed.has_value());
    const QString said = pushed.error().description();
    const QString expected = QString(row.said).replace("<worktree>", fixture.worktree);
    if (row.alsoSays.isEmpty()) {
        EXPECT_EQ(said, expected);
    } else {
        EXPECT_TRUE(said.startsWith(expected)) << said.toStdString();
        for (const QString& line : row.alsoSays)
            EXPECT_TRUE(said.contains(line)) << said.toStdString();
    }
    if (row.hookPasses) {
        for (const char* hooksWords : {"pre-push", "PASS", "Tests 21", "Connection refused", "Everything up-to-date"})
            EXPECT_FALSE(said.contains(hooksWords)) << said.toStdString();
    }
    bool posted = false;
    for (const GitHttpServer::Request& request : server.requests())
        posted = posted || (request.method == "POST" && request.service == "git-receive-pack");
    EXPECT_EQ(posted, row.posted);
    EXPECT_EQ(fixture.remoteBranch(branch), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, PushWithAHookManagersHook, ::testing::ValuesIn(howFar),
                         [](const auto& info) { return std::string(info.param.name); });

// A push the program's limit ended once git was sending waited on the remote (here a server hook
// that waits on CI), not on the pre-push hook, which had let it go.
TEST(CleanupRunPushStall, OnceGitWasSendingIsNotPutOnThePrePushHook)
{
    using namespace std::chrono_literals;
    PreservationFixture fixture;
    installHusky(fixture, testsPass);
    fixture.installHook(fixture.remote, "pre-receive", "#!/bin/sh\necho 'checking with CI'\nexec sleep 30\n");
    const CleanupGitSteps steps = fixture.steps(4s);
    const CleanupPlan plan = fixture.plan();
    ASSERT_TRUE(steps.createRecoveryBranch(plan).has_value());
    fixture.commitInWorktree("work.txt", "work\n");

    const auto pushed = steps.push(plan, branch, QuietWatch{.after = 2s, .told = [](const QByteArray&, bool) {}});

    ASSERT_FALSE(pushed.has_value());
    EXPECT_EQ(pushed.error().description(),
              "The push failed: git did not finish talking to the remote origin within 4 seconds. The remote may be slow to "
              "answer, or the connection to it lost: try again, and if it keeps happening, check your network connection "
              "(a VPN, say).");
}

} // namespace PushFailureTesting
