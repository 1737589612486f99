#include "Services/Git/GitCommandRunner.h"
#include "Services/Git/RemoteConnection.h"
#include "Services/Process/SystemProcessRunner.h"
#include "Support/FakeProcessRunner.h"
#include "Support/GitHttpServer.h"
#include "Support/GitSandbox.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/StandInSsh.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace std::chrono_literals;

struct SshSetting {
    const char* name;
    EnvironmentMap environment;
    std::optional<QString> configured;
    // The command git then runs; absent where it is left as it was.
    std::optional<QString> limited;
};

void PrintTo(const SshSetting& value, std::ostream* out)
{
    *out << value.name;
}

const SshSetting sshSettings[] = {
    {"NothingSet", {}, std::nullopt, "ssh -o ConnectTimeout=15"},
    {"TheUsersOwnCommand", {{"GIT_SSH_COMMAND", "ssh -i ~/.ssh/work -o ConnectTimeout=40"}}, "ssh -F /dev/null",
     "ssh -i ~/.ssh/work -o ConnectTimeout=40 -o ConnectTimeout=15"},
    {"TheRepositorysCommand", {}, "/usr/bin/ssh -i '/home/me/my key'", "/usr/bin/ssh -i '/home/me/my key' -o ConnectTimeout=15"},
    {"TheConfiguredCommandOutranksGitSsh", {{"GIT_SSH", "/opt/bin/plink"}}, "ssh -4", "ssh -4 -o ConnectTimeout=15"},
    {"AProgramOfTheUsers", {{"GIT_SSH", "/opt/open ssh/ssh"}}, std::nullopt, "'/opt/open ssh/ssh' -o ConnectTimeout=15"},
    {"PlinkIsLeftAlone", {{"GIT_SSH", "/usr/bin/plink"}}, std::nullopt, std::nullopt},
    {"AWrapperIsLeftAlone", {{"GIT_SSH_COMMAND", "gcloud compute ssh --tunnel-through-iap"}}, std::nullopt, std::nullopt},
    {"AQuotedSsh", {{"GIT_SSH_COMMAND", "\"/Program Files/ssh\" -v"}}, std::nullopt, "\"/Program Files/ssh\" -v -o ConnectTimeout=15"},
};

class LimitedSshCommand : public ::testing::TestWithParam<SshSetting> {};

TEST_P(LimitedSshCommand, AddsOnlyTheTimeLimitToTheUsersCommand)
{
    const SshSetting& setting = GetParam();
    EXPECT_EQ(RemoteConnection::limitedSshCommand(setting.environment, setting.configured, RemoteConnection::standardLimit),
              setting.limited);
}

INSTANTIATE_TEST_SUITE_P(RemoteConnection, LimitedSshCommand, ::testing::ValuesIn(sshSettings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RemoteConnection, TheStandardLimitIsAboutFifteenSeconds)
{
    EXPECT_EQ(RemoteConnection::standardLimit, 15s);
    const GitCommandRunner git(std::make_shared<SystemProcessRunner>(), GitSandbox::gitPath());
    EXPECT_EQ(git.remoteConnectionLimit(), 15s);
    EXPECT_EQ(git.withRemoteConnectionLimit(2s).remoteConnectionLimit(), 2s);
    // Whole seconds, never none.
    EXPECT_EQ(RemoteConnection::limitedSshCommand({}, std::nullopt, 0.2s), "ssh -o ConnectTimeout=1");
}

// An http(s) remote gets no limit of the program's own: git has none for the connection, and a
// low-speed limit would count a busy server's wait for its first answer as a silence. The user's
// own low-speed settings decide as they set them.
TEST(RemoteConnection, AnHttpRemoteIsWaitedOnAsTheUsersOwnSettingsSay)
{
    GitSandbox sandbox;
    const QString repository = sandbox.makeRepository("repo");
    const QString served = sandbox.makeBareRepository("served/project.git");
    sandbox.git(repository, {"push", "--quiet", served, "main"});
    GitHttpServer server(sandbox.filePath("served"));
    server.delayRefListings(2500ms);
    sandbox.git(repository, {"remote", "add", "origin", server.url("project.git")});
    const GitCommandRunner git(std::make_shared<SystemProcessRunner>(), GitSandbox::gitPath());

    struct Case {
        const char* name;
        Seconds connectionLimit;
        // The user's http.lowSpeedTime (with a limit of 1000 bytes a second), if any.
        std::optional<QString> lowSpeedTime;
        bool answered;
    };
    // In this order: the first sets nothing.
    const Case cases[]{
        {"a first answer later than the connection limit", 1s, std::nullopt, true},
        {"the user's own limit, stricter than the program's", 5s, "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.lowSpeedTime) {
            sandbox.git(repository, {"config", "http.lowSpeedLimit", "1000"});
            sandbox.git(repository, {"config", "http.lowSpeedTime", *c.lowSpeedTime});
        }

        const auto asked = git.withRemoteConnectionLimit(c.connectionLimit)
                               .run({"ls-remote", "--heads", "--", "origin"}, repository, 20s, true);

        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->exitCode == 0, c.answered) << asked->standardError.toStdString();
        if (c.answered)
            EXPECT_TRUE(asked->outputString().contains("refs/heads/main"));
        else
            EXPECT_TRUE(asked->standardError.contains("Operation too slow")) << asked->standardError.toStdString();
    }
}

TEST(RemoteConnection, GoesOverSshByGitsOwnRules)
{
    struct Case {
        const char* url;
        bool overSsh;
    };
    const Case cases[] = {
        {"ssh://git@host/project.git", true},
        {"git+ssh://host:2222/project.git", true},
        {"ssh+git://host/project.git", true},
        {"git@host:team/project.git", true},
        {"host:project.git", true},
        {"[git@host:22]:project.git", true},
        {"https://host/project.git", false},
        {"git://host/project.git", false},
        {"file:///srv/project.git", false},
        {"/srv/git/project.git", false},
        {"../project.git", false},
        {"./dir:with-colon/project.git", false},
        {"project", false},
        {"ext::ssh -p 2222 host %S project.git", false},
        {"SSH://host/project.git", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemoteConnection::goesOverSsh(c.url), c.overSsh) << c.url;
}

// A question to a remote reached over ssh through a program that cannot be handed ConnectTimeout
// ends within the connection limit itself; one that goes elsewhere, or through ssh, keeps its own
// time-out, and a push is no question.
TEST(RemoteConnection, AQuestionOverSshThroughAnotherProgramEndsWithinTheLimit)
{
    const ScopedEnvironmentVariable usersSshCommand("GIT_SSH_COMMAND", std::nullopt);
    struct Case {
        const char* name;
        std::optional<QByteArray> gitSsh;
        std::optional<QString> configured;
        QString url;
        QString command;
        Seconds timeout;
    };
    const QString wrapper = "/home/me/bin/git-ssh-work";
    const Case cases[] = {
        {"AWrapperScript", std::nullopt, wrapper, "ssh://build.corp.example/project.git", "ls-remote", 15s},
        {"AWrapperToAShortAddress", std::nullopt, wrapper, "git@build.corp.example:project.git", "ls-remote", 15s},
        {"PlinkFromTheEnvironment", "/usr/bin/plink", std::nullopt, "ssh://build.corp.example/project.git", "ls-remote", 15s},
        {"AWrapperNotUsedForTheWeb", std::nullopt, wrapper, "https://forge.example/project.git", "ls-remote", 45s},
        {"AWrapperNotUsedForALocalPath", std::nullopt, wrapper, "/srv/git/project.git", "ls-remote", 45s},
        {"OpenSshTakesTheLimitItself", std::nullopt, "ssh -i ~/.ssh/work", "ssh://build.corp.example/project.git", "ls-remote", 45s},
        {"APushIsNoQuestion", std::nullopt, wrapper, "ssh://build.corp.example/project.git", "push", 45s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedEnvironmentVariable usersSsh("GIT_SSH", c.gitSsh);
        auto fake = std::make_shared<FakeProcessRunner>();
        fake->stub([](const CommandInvocation&) { return true; });
        if (c.configured)
            fake->stub(QStringList{"config", "--get", "core.sshCommand"}, *c.configured + "\n");
        else
            fake->stub(QStringList{"config", "--get", "core.sshCommand"}, {}, {}, 1);
        fake->stub(QStringList{"ls-remote", "--get-url", "--", "origin"}, c.url + "\n");
        const GitCommandRunner git(fake, "/usr/bin/git");

        ASSERT_TRUE(git.run({c.command, "--heads", "--", "origin"}, "/work/repo", 45s, true));

        const auto invocations = fake->invocations();
        ASSERT_FALSE(invocations.empty());
        EXPECT_EQ(invocations.back().arguments, (QStringList{c.command, "--heads", "--", "origin"}));
        EXPECT_EQ(invocations.back().timeout, c.timeout);
    }
}

// Through git itself: the ssh git starts for a remote gets the limit after the options the
// repository's settings or the user's environment give it.
TEST(RemoteConnection, GitsSshGetsTheLimitAfterTheUsersOwnOptions)
{
    GitSandbox sandbox;
    const QString repository = sandbox.makeRepository("repo");
    const StandInSsh ssh = StandInSsh::saying("git@host: Permission denied (publickey).");
    sandbox.git(repository, {"remote", "add", "origin", "ssh://host/project.git"});
    sandbox.git(repository, {"config", "core.sshCommand", ssh.path() + " -i /keys/work"});
    const GitCommandRunner git(std::make_shared<SystemProcessRunner>(), GitSandbox::gitPath());

    const auto asked = git.run({"ls-remote", "--heads", "--", "origin"}, repository, 20s, true);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->exitCode, 128);
    ASSERT_EQ(ssh.calls().size(), 1);
    EXPECT_TRUE(ssh.calls()[0].arguments.startsWith("-i /keys/work -o ConnectTimeout=15 ")) << ssh.calls()[0].arguments.toStdString();

    {
        const ScopedEnvironmentVariable users("GIT_SSH_COMMAND", (ssh.path() + " -p 2222").toUtf8());
        ASSERT_TRUE(git.withRemoteConnectionLimit(4s).run({"ls-remote", "--heads", "--", "origin"}, repository, 20s, true));
    }
    ASSERT_EQ(ssh.calls().size(), 2);
    EXPECT_TRUE(ssh.calls()[1].arguments.startsWith("-p 2222 -o ConnectTimeout=4 ")) << ssh.calls()[1].arguments.toStdString();

}

} // namespace
