#include "Services/Git/RemoteFailure.h"

#include <gtest/gtest.h>

namespace {

using Kind = RemoteFailure::Kind;

struct GitWords {
    const char* name;
    // Git's error output as git and its transports print it.
    const char* said;
    Kind kind;
};

void PrintTo(const GitWords& value, std::ostream* out)
{
    *out << value.name;
}

const GitWords gitWords[] = {
    {"HttpsTokenRefused", "fatal: Authentication failed for 'https://github.com/org/project.git/'", Kind::signInRefused},
    {"HttpsTokenRefusedWithTheForgesWords",
     "remote: Invalid username or token. Password authentication is not supported for Git operations.\n"
     "fatal: Authentication failed for 'https://github.com/org/project.git/'",
     Kind::signInRefused},
    {"HttpsNoSavedSignIn",
     "error: unable to read askpass response from '/usr/bin/false'\n"
     "fatal: could not read Username for 'https://github.com': terminal prompts disabled",
     Kind::signInNeeded},
    {"SshKeyRefused",
     "git@github.com: Permission denied (publickey).\nfatal: Could not read from remote repository.\n\n"
     "Please make sure you have the correct access rights\nand the repository exists.",
     Kind::keyRefused},
    {"SshHostUnknown",
     "ssh: Could not resolve hostname git.corp.example: Name or service not known\n"
     "fatal: Could not read from remote repository.",
     Kind::hostNotFound},
    {"HttpsHostUnknown", "fatal: unable to access 'https://git.corp.example/p.git/': Could not resolve host: git.corp.example",
     Kind::hostNotFound},
    {"SshNoAnswer", "ssh: connect to host git.corp.example port 22: Connection timed out\nfatal: Could not read from remote repository.",
     Kind::noAnswer},
    {"HttpsNoAnswer",
     "fatal: unable to access 'https://10.1.2.3/p.git/': Failed to connect to 10.1.2.3 port 443 after 15001 ms: "
     "Timeout was reached",
     Kind::noAnswer},
    {"HttpsStalled",
     "error: RPC failed; curl 28 Operation too slow. Less than 1 bytes/sec transferred the last 15 seconds\n"
     "fatal: expected flush after ref listing",
     Kind::noAnswer},
    {"SshRefusedConnection", "ssh: connect to host git.corp.example port 22: Connection refused", Kind::unreachable},
    {"HttpsRefusedConnection",
     "fatal: unable to access 'https://10.1.2.3/p.git/': Failed to connect to 10.1.2.3 port 443 after 2 ms: "
     "Couldn't connect to server",
     Kind::unreachable},
    {"NoRepositoryHere", "fatal: '/srv/gone.git' does not appear to be a git repository", Kind::noRepository},
    {"ForgeHidesTheRepository", "ERROR: Repository not found.\nfatal: Could not read from remote repository.",
     Kind::noRepository},
    {"HttpsRepositoryNotFound", "remote: Repository not found.\nfatal: repository 'https://github.com/org/gone.git/' not found",
     Kind::noRepository},
    {"HostKeyChanged", "Host key verification failed.\nfatal: Could not read from remote repository.", Kind::other},
    // A proxy in front of the server takes no push that large.
    {"HttpsProxyAnswersThePushWith413",
     "error: RPC failed; HTTP 413 curl 22 The requested URL returned error: 413\n"
     "send-pack: unexpected disconnect while reading sideband packet\nfatal: the remote end hung up unexpectedly",
     Kind::serverAnswered},
    {"HttpsForbidden",
     "remote: Permission to org/project.git denied to me.\n"
     "fatal: unable to access 'https://github.com/org/project.git/': The requested URL returned error: 403",
     Kind::serverAnswered},
    {"HttpsServerClosedTheConnection",
     "error: RPC failed; curl 52 Empty reply from server\n"
     "send-pack: unexpected disconnect while reading sideband packet\nfatal: the remote end hung up unexpectedly",
     Kind::connectionLost},
    {"SshConnectionDropped",
     "Connection to host closed by remote host.\nsend-pack: unexpected disconnect while reading sideband packet\n"
     "fatal: the remote end hung up unexpectedly",
     Kind::connectionLost},
};

class RemoteFailureKind : public ::testing::TestWithParam<GitWords> {};

TEST_P(RemoteFailureKind, IsWhatGitsWordsTell)
{
    const GitWords& words = GetParam();
    const auto failure = RemoteFailure::of(CommandResult{.exitCode = 128, .standardError = words.said});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, words.kind);
}

INSTANTIATE_TEST_SUITE_P(RemoteFailure, RemoteFailureKind, ::testing::ValuesIn(gitWords),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RemoteFailure, KeepsGitsOwnWordsWithoutItsGenericHintOrCredentials)
{
    const auto key = RemoteFailure::of(CommandResult{
        .exitCode = 128,
        .standardError = "git@github.com: Permission denied (publickey).\r\nfatal: Could not read from remote repository.\n\n"
                         "Please make sure you have the correct access rights\nand the repository exists."});
    ASSERT_TRUE(key);
    EXPECT_EQ(key->gitSaid, "git@github.com: Permission denied (publickey).");
    EXPECT_EQ(key->described("origin"), "The remote origin refused the SSH key. Check that your SSH key is loaded in your "
                                        "SSH agent and added to your account on the server, then try again. Git said: "
                                        "git@github.com: Permission denied (publickey).");

    const auto token = RemoteFailure::of(
        CommandResult{.exitCode = 128, .standardError = "fatal: Authentication failed for 'https://me:ghp_secret@github.com/o/p.git/'"});
    ASSERT_TRUE(token);
    EXPECT_FALSE(token->gitSaid.contains("ghp_secret")) << token->gitSaid.toStdString();
    EXPECT_TRUE(token->described("origin").startsWith("The remote origin refused the sign-in. The saved password or token may "
                                                      "have expired: sign in to the remote again, then try again. Git said: "));

    // Nothing but the hint: it is all git said.
    const auto hint = RemoteFailure::of(CommandResult{.exitCode = 128, .standardError = "fatal: Could not read from remote repository."});
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->described("origin"), "Git could not use the remote origin. Git said: fatal: Could not read from remote repository.");
}

TEST(RemoteFailure, SaysAnHttpStatusAsTheServersAnswer)
{
    const auto tooLarge = RemoteFailure::of(CommandResult{
        .exitCode = 1,
        .standardError = "error: RPC failed; HTTP 413 curl 22 The requested URL returned error: 413\n"
                         "fatal: the remote end hung up unexpectedly"});
    ASSERT_TRUE(tooLarge);
    EXPECT_EQ(tooLarge->httpStatus, 413);
    EXPECT_EQ(tooLarge->described("origin"), "The server of the remote origin answered HTTP 413 (Content Too Large). Git said: "
                                             "error: RPC failed; HTTP 413 curl 22 The requested URL returned error: 413 "
                                             "fatal: the remote end hung up unexpectedly.");
    // A status without a name of its own is said by its number.
    const auto unnamed = RemoteFailure::of(
        CommandResult{.exitCode = 128, .standardError = "fatal: unable to access 'https://h/p.git/': The requested URL returned error: 418"});
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->clause("origin"), "the server of the remote origin answered HTTP 418");
    // A 401 is a refused sign-in, a 404 git words as no repository.
    EXPECT_EQ(RemoteFailure::classified("fatal: unable to access 'https://h/p.git/': The requested URL returned error: 401"),
              Kind::signInRefused);
    EXPECT_EQ(RemoteFailure::classified("remote: Not Found\nfatal: repository 'https://h/p.git/' not found"), Kind::noRepository);
}

TEST(RemoteFailure, TellsAnAnswerWithoutBranchesAndTheProgramsOwnTimeOut)
{
    EXPECT_FALSE(RemoteFailure::of(CommandResult{.exitCode = 0}));
    // "--exit-code" found no branch: the remote answered.
    const auto empty = RemoteFailure::of(CommandResult{.exitCode = 2}, true);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->described("fork"), "The remote fork answered, but it has no branches. Work is preserved only to a "
                                        "remote that holds the project's branches: push one there first, then try again.");
    // Without "--exit-code", 2 is an ordinary failure.
    EXPECT_EQ(RemoteFailure::of(CommandResult{.exitCode = 2}, false)->kind, Kind::other);

    // The program's own limit ended git, which said nothing: no word of a silent host, and a
    // credential helper that may wait on the user is named where git asks one.
    auto late = RemoteFailure::of(Result<CommandResult>(
        std::unexpected(Failure(TallowmereError::commandTimedOut("git ls-remote --heads --", 45)))));
    ASSERT_TRUE(late);
    EXPECT_EQ(late->kind, Kind::unfinished);
    EXPECT_TRUE(late->isSilence());
    EXPECT_EQ(late->described("origin"), "Git did not finish talking to the remote origin within 45 seconds. The remote may "
                                         "be slow to answer, or the connection to it lost: try again, and if it keeps "
                                         "happening, check your network connection (a VPN, say).");
    late->signInMayWait = true;
    EXPECT_EQ(late->described("origin"), "Git did not finish talking to the remote origin within 45 seconds. A sign-in "
                                         "prompt of your credential helper may be waiting (a keyring to unlock, a PIN to "
                                         "enter): answer it, or sign in to the remote once with git in a terminal, then try "
                                         "again.");
}

} // namespace
