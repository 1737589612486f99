#include "Services/Cleanup/Run/CleanupGitSteps.h"
#include "Support/GitHttpServer.h"
#include "Support/PreservationFixture.h"
#include "Support/RecoveryBranch.h"
#include "Support/StandInSsh.h"

#include <gtest/gtest.h>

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

} // namespace PushFailureTesting
