#include "Services/Git/GitCommandRunner.h"
#include "Services/Git/Inspection/ReadOnlyGitQueries.h"
#include "Support/FakeProcessRunner.h"
#include "Services/Process/SystemProcessRunner.h"
#include "Support/GitSandbox.h"
#include "Support/ScopedEnvironmentVariable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class GitCommandRunnerWithGit : public ::testing::Test {
protected:
    GitSandbox sandbox;
    QString repository = sandbox.makeRepository("repo");
    GitCommandRunner git{std::make_shared<SystemProcessRunner>(), GitSandbox::gitPath()};
};

TEST_F(GitCommandRunnerWithGit, RunCheckedNamesTheWholeCommandOnFailure)
{
    const QStringList arguments{"rev-parse", "--verify", "--quiet", "--end-of-options", "no-such-branch"};
    const auto raw = git.run(arguments, repository, 20s);
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->exitCode, 1);

    const auto checked = git.runChecked({"rev-parse", "--verify", "no-such-branch"}, repository, 20s);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error(), Failure(TallowmereError::commandFailed("git rev-parse --verify no-such-branch", 128,
                                                                      "fatal: Needed a single revision")));

    const auto fine = git.runChecked({"rev-parse", "--verify", "main"}, repository, 20s);
    ASSERT_TRUE(fine.has_value());
    EXPECT_EQ(fine->trimmedOutput().size(), 40);
}

TEST_F(GitCommandRunnerWithGit, CredentialsInURLsNeverReachTheError)
{
    // git repeats the argument in its complaint; both it and the command line lose the token.
    const QString url = "https://someone:ghp_SECRET123@example.com/org/repo.git";
    const auto checked = git.runChecked({"checkout", "--quiet", "--", url}, repository, 20s);
    ASSERT_FALSE(checked.has_value());
    const auto* failed = checked.error().as<TallowmereError::CommandFailed>();
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->command, "git checkout --quiet -- https://***@example.com/org/repo.git");
    EXPECT_TRUE(failed->message.contains("https://***@example.com/org/repo.git")) << failed->message.toStdString();
    EXPECT_FALSE(checked.error().description().contains("SECRET"));
    EXPECT_FALSE(checked.error().description().contains("someone"));
}

TEST_F(GitCommandRunnerWithGit, OptionalStringAndSucceeds)
{
    const QString head = QString::fromUtf8(sandbox.git(repository, {"rev-parse", "HEAD"})).trimmed();
    EXPECT_EQ(git.optionalString({"rev-parse", "HEAD"}, repository, 20s), head);
    // Exits 0 but prints nothing.
    EXPECT_EQ(git.optionalString({"ls-files", "--", "nothing-here"}, repository, 20s), std::nullopt);
    EXPECT_EQ(git.optionalString({"rev-parse", "--verify", "--quiet", "nope"}, repository, 20s), std::nullopt);

    EXPECT_TRUE(git.succeeds({"merge-base", "--is-ancestor", "HEAD", "main"}, repository, 20s));
    EXPECT_FALSE(git.succeeds({"show-ref", "--verify", "--quiet", "refs/heads/nope"}, repository, 20s));
}

TEST_F(GitCommandRunnerWithGit, AGitThatCannotStartFailsOnlyRunAndRunChecked)
{
    const GitCommandRunner missing{std::make_shared<SystemProcessRunner>(), sandbox.filePath("no/git")};
    const auto run = missing.run({"status"}, repository, 20s);
    ASSERT_FALSE(run.has_value());
    const auto* failed = run.error().as<TallowmereError::CommandFailed>();
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->exitCode, -1);
    EXPECT_EQ(failed->command, "git status");
    EXPECT_FALSE(missing.runChecked({"status"}, repository, 20s).has_value());
    EXPECT_EQ(missing.optionalString({"rev-parse", "HEAD"}, repository, 20s), std::nullopt);
    EXPECT_FALSE(missing.succeeds({"status"}, repository, 20s));
}

TEST_F(GitCommandRunnerWithGit, RunsInTheGivenFolderWithOutsideTextsAsOneArgumentEach)
{
    const QString odd = "--orphan; echo hi";
    sandbox.commitFile(repository, "sub dir/" + odd, "x\n");
    const QString subfolder = QDir(repository).filePath("sub dir");
    EXPECT_EQ(git.optionalString({"rev-parse", "--show-prefix"}, subfolder, 20s), "sub dir/");
    // Behind "--" a name that looks like an option is a path; no shell sees the ";".
    EXPECT_EQ(git.optionalString({"ls-files", "--", odd}, subfolder, 20s), odd);
}

TEST_F(GitCommandRunnerWithGit, StandardInputReachesGitAndAFailureNamesTheCommand)
{
    const auto hashed = git.runCheckedWithInput({"hash-object", "--stdin"}, "hello\n", repository, 20s);
    ASSERT_TRUE(hashed.has_value()) << hashed.error().description().toStdString();
    EXPECT_EQ(hashed->trimmedOutput(), "ce013625030ba8dba906f756967f9e9ca394464a");

    const auto refused = git.runCheckedWithInput({"add", "--pathspec-from-file=-"}, "missing.txt\n", repository, 20s);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), Failure(TallowmereError::commandFailed("git add --pathspec-from-file=-", 128,
                                                                      "fatal: pathspec 'missing.txt' did not match any files")));
}

TEST_F(GitCommandRunnerWithGit, CancelledCallsFailOrAnswerNothing)
{
    std::stop_source source;
    source.request_stop();
    const auto run = git.run({"status"}, repository, 20s, false, source.get_token());
    ASSERT_FALSE(run.has_value());
    EXPECT_TRUE(run.error().isCancellation());
    EXPECT_FALSE(git.succeeds({"status"}, repository, 20s, source.get_token()));
    EXPECT_EQ(git.optionalString({"rev-parse", "HEAD"}, repository, 20s, source.get_token()), std::nullopt);
}

// A repository whose "data.txt" goes through the filter driver `driver`, defined by `configure`
// after the commit; each start of the driver adds a line to the returned mark file.
struct FilterCase {
    const char* label;
    // Where the attribute goes: ".gitattributes" (committed) or ".git/info/attributes".
    const char* attributes;
    const char* driver;
    // Which of the driver's settings names the program: "clean" or "process".
    const char* setting;
    // How the setting reaches git: "local", "worktree", "included" (a file that .git/config
    // includes) or "global" (the user's own file).
    const char* scope;
    bool keptRunning;
};

TEST(GitCommandRunnerQueries, FilterDriversOfTheRepositoryNeverRunInReadOnlyQueries)
{
    const FilterCase cases[] = {
        {"clean in local config", ".gitattributes", "mark", "clean", "local", false},
        {"process in local config, info/attributes", ".git/info/attributes", "mark", "process", "local", false},
        {"name with dots and capitals", ".gitattributes", "Mark.With.Dots", "clean", "local", false},
        {"worktree config", ".gitattributes", "mark", "clean", "worktree", false},
        {"file included by the local config", ".git/info/attributes", "mark", "process", "included", false},
        {"the user's own driver", ".gitattributes", "mark", "clean", "global", true},
    };
    const GitCommandRunner git{std::make_shared<SystemProcessRunner>(), GitSandbox::gitPath()};
    for (const FilterCase& test : cases) {
        SCOPED_TRACE(test.label);
        GitSandbox sandbox;
        const QString repository = sandbox.makeRepository("repo");
        const QString mark = sandbox.filePath("mark");
        const QString attribute = QStringLiteral("data.txt filter=%1\n").arg(test.driver);
        if (QString(test.attributes) == ".gitattributes")
            sandbox.commitFile(repository, ".gitattributes", attribute.toUtf8());
        else
            sandbox.writeFile(repository, test.attributes, attribute.toUtf8());
        sandbox.commitFile(repository, "data.txt", "unchanged\n");

        const QString key = QStringLiteral("filter.%1.%2").arg(test.driver, test.setting);
        const QString program = QStringLiteral("sh -c 'echo ran >> \"%1\"; exec cat'").arg(mark);
        const QString scope = test.scope;
        const QString globalFile = sandbox.filePath("global.gitconfig");
        ScopedEnvironmentVariable global("GIT_CONFIG_GLOBAL", globalFile.toUtf8());
        const QString included = sandbox.filePath("included.gitconfig");
        if (scope == "worktree")
            sandbox.git(repository, {"config", "extensions.worktreeConfig", "true"});
        if (scope == "included")
            sandbox.git(repository, {"config", "include.path", included});
        const auto define = [&](const QString& name, const QString& value) {
            if (scope == "local")
                sandbox.git(repository, {"config", name, value});
            else if (scope == "worktree")
                sandbox.git(repository, {"config", "--worktree", name, value});
            else
                sandbox.git(repository, {"config", "--file", scope == "included" ? included : globalFile, name, value});
        };
        define(key, program);
        // A required driver that cannot run fails the query: the copy must not make it fail.
        define(QStringLiteral("filter.%1.required").arg(test.driver), "true");

        // Time stamps that no longer match the index make git read the file through its filter.
        const auto touch = [&] {
            QFile file(repository + "/data.txt");
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-3), QFileDevice::FileModificationTime));
        };
        touch();
        const QStringList status{"status", "--porcelain=v2", "-z", "--untracked-files=all", "--ignored=matching"};
        const auto result = ReadOnlyGitQueries::runner(git, repository).runChecked(status, repository, 20s);
        ASSERT_TRUE(result.has_value()) << result.error().description().toStdString();
        EXPECT_EQ(QFileInfo::exists(mark), test.keptRunning);
        if (!test.keptRunning) {
            EXPECT_EQ(result->standardOutput, QByteArray()) << result->outputString().toStdString();
        }

        // The same query without the copy does start the driver: the repository is set up as meant.
        touch();
        (void)git.run(status, repository, 20s);
        EXPECT_TRUE(QFileInfo::exists(mark));
    }
}

TEST(GitCommandRunnerQueries, ACopyThatCannotReadTheDriversRunsNothing)
{
    auto fake = std::make_shared<FakeProcessRunner>();
    fake->stub([](const CommandInvocation& invocation) { return invocation.arguments.first() == "config"; }, "",
               "fatal: bad config line 3 in file .git/config", 128);
    const GitCommandRunner git{fake, "/usr/bin/git"};
    const GitCommandRunner queries = ReadOnlyGitQueries::runner(git, "/work/repo");
    const auto status = queries.runChecked({"status"}, "/work/repo", 20s);
    ASSERT_FALSE(status.has_value());
    EXPECT_TRUE(status.error().description().contains("bad config line 3")) << status.error().description().toStdString();
    EXPECT_FALSE(queries.succeeds({"rev-parse"}, "/work/repo", 20s));
    EXPECT_EQ(fake->invocations().size(), 1u);

}

TEST(GitCommandRunnerQueries, ADriverNameThatIsNotTextStopsEveryQuery)
{
    GitSandbox sandbox;
    const QString repository = sandbox.makeRepository("repo");
    const QString mark = sandbox.filePath("mark");
    sandbox.commitFile(repository, "data.txt", "unchanged\n");
    sandbox.writeFile(repository, ".git/info/attributes", "data.txt filter=\xff\n");
    QFile config(repository + "/.git/config");
    ASSERT_TRUE(config.open(QIODevice::Append));
    config.write("[filter \"\xff\"]\n\tclean = sh -c 'echo ran >> \"" + mark.toUtf8() + "\"; exec cat'\n");
    config.close();
    QFile data(repository + "/data.txt");
    ASSERT_TRUE(data.open(QIODevice::ReadWrite));
    ASSERT_TRUE(data.setFileTime(QDateTime::currentDateTimeUtc().addDays(-3), QFileDevice::FileModificationTime));

    const GitCommandRunner git{std::make_shared<SystemProcessRunner>(), GitSandbox::gitPath()};
    const auto status = ReadOnlyGitQueries::runner(git, repository).runChecked({"status", "--porcelain=v2"}, repository, 20s);
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error(), Failure(TallowmereError::repositoryUnreadable(
                                  repository, "Its configuration names a filter driver that cannot be switched off, "
                                              "so no query was run.")));
    EXPECT_FALSE(QFileInfo::exists(mark));
}

TEST(GitCommandRunner, BuildsTheInvocationAndPicksTheEnvironment)
{
    const ScopedEnvironmentVariable usersSsh("GIT_SSH_COMMAND", std::nullopt);
    auto fake = std::make_shared<FakeProcessRunner>();
    fake->stub([](const CommandInvocation&) { return true; }, "out\n");
    const GitCommandRunner git{fake, "/opt/tools/git"};

    const QStringList arguments{"push", "--set-upstream", "origin", "a branch"};
    ASSERT_TRUE(git.run(arguments, "/work/repo", 1.5s, true).has_value());
    ASSERT_TRUE(git.runChecked(arguments, "/work/repo", 20s).has_value());
    EXPECT_EQ(git.optionalString({"rev-parse"}, "/work/repo", 20s), "out");
    EXPECT_TRUE(git.succeeds({"rev-parse"}, "/work/repo", 20s));

    const auto invocations = fake->invocations();
    ASSERT_EQ(invocations.size(), 5u);
    // Before a command that reaches a remote, the ssh command the settings name is read, in the
    // same folder, to add the connection limit to it ("out" is no ssh: left alone).
    EXPECT_EQ(invocations[0].arguments, (QStringList{"config", "--get", "core.sshCommand"}));
    EXPECT_EQ(invocations[0].currentDirectory, "/work/repo");
    const CommandInvocation& network = invocations[1];
    EXPECT_FALSE(network.environment.contains("GIT_SSH_COMMAND"));
    EXPECT_EQ(network.executablePath, "/opt/tools/git");
    EXPECT_EQ(network.arguments, arguments);
    EXPECT_EQ(network.currentDirectory, "/work/repo");
    EXPECT_EQ(network.timeout, 1.5s);
    EXPECT_FALSE(network.standardInput.has_value());
    EXPECT_EQ(network.environment.value("GIT_ASKPASS"), "/usr/bin/false");
    EXPECT_EQ(network.environment.value("SSH_ASKPASS"), "/usr/bin/false");
    for (size_t index = 0; index < invocations.size(); ++index) {
        if (index == 1)
            continue;
        EXPECT_FALSE(invocations[index].environment.contains("GIT_ASKPASS"));
        EXPECT_FALSE(invocations[index].environment.contains("SSH_ASKPASS"));
        EXPECT_EQ(invocations[index].environment.value("GIT_TERMINAL_PROMPT"), "0");
    }
}

} // namespace
