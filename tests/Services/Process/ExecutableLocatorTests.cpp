/*
 * Checks how the executable locator finds git and the GitHub CLI. An override path is used when it
 * names an executable file; otherwise the listed locations are tried in order, and for git alone
 * an xcrun lookup is the last resort. The fixture moves every search location into a temporary
 * folder and writes small shell scripts there, so each test decides what is installed. The xcrun
 * script drops a marker file when it runs, which lets tests prove whether it was consulted. One
 * test reruns itself as an unprivileged user to check that execute permission is judged for the
 * running user.
 */
#include "Services/Process/ExecutableLocator.h"
#include "Support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

class ExecutableLocatorTest : public ::testing::Test {
protected:
    TemporaryFolder folder;

    // An executable shell script at `relative`, returning its path.
    QString script(const QString& relative, const QByteArray& body = "exit 0\n") const
    {
        // Read and execute rights go to everyone so the script also runs for the unprivileged
        // child.
        const QString path = folder.write(relative, "#!/bin/sh\n" + body);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup
                                        | QFile::ExeOther | QFile::ReadOther);
        return path;
    }

    // The standard lists moved into the temporary folder, with nothing installed yet.
    ExecutableLocator::SearchLocations locations() const
    {
        // The same order as the standard lists, with each path rebased into the temporary folder,
        // and five seconds for xcrun to answer.
        ExecutableLocator::SearchLocations moved;
        moved.git = {folder.filePath("usr/bin/git"), folder.filePath("opt/homebrew/bin/git"),
                     folder.filePath("usr/local/bin/git")};
        moved.gitHubCLI = {folder.filePath("usr/bin/gh"), folder.filePath("opt/homebrew/bin/gh"),
                           folder.filePath("usr/local/bin/gh"), folder.filePath("opt/local/bin/gh")};
        moved.xcrun = folder.filePath("usr/bin/xcrun");
        moved.xcrunTimeout = 5s;
        return moved;
    }

    // A locator script that records that it ran, then answers `body`.
    QString xcrun(const QByteArray& body) const
    {
        return script("usr/bin/xcrun", "touch '" + folder.filePath("xcrun-ran").toUtf8() + "'\n" + body);
    }
    bool xcrunRan() const { return QFile::exists(folder.filePath("xcrun-ran")); }
};

TEST(ExecutableLocator, StandardLocationsPutTheDistributionsFolderFirst)
{
    const auto locations = ExecutableLocator::standardLocations();
    // /usr/bin comes first for both tools, and only the GitHub CLI list has a fourth entry,
    // /opt/local/bin/gh.
    EXPECT_EQ(locations.git, QStringList({"/usr/bin/git", "/opt/homebrew/bin/git", "/usr/local/bin/git"}));
    EXPECT_EQ(locations.gitHubCLI,
              QStringList({"/usr/bin/gh", "/opt/homebrew/bin/gh", "/usr/local/bin/gh", "/opt/local/bin/gh"}));
    EXPECT_EQ(locations.xcrun, "/usr/bin/xcrun");
}

TEST(ExecutableLocator, FindsThisMachinesGit)
{
    // Runs against the real machine with no overrides; the two constructor arguments are the git
    // and GitHub CLI overrides.
    const auto git = ExecutableLocator(std::nullopt, std::nullopt).locateGit();
    ASSERT_TRUE(git.has_value());
    EXPECT_EQ(*git, "/usr/bin/git");
    // The GitHub CLI is checked only where it is installed.
    if (QFile::exists("/usr/bin/gh")) {
        EXPECT_EQ(ExecutableLocator(std::nullopt, std::nullopt).locateGitHubCLI(), "/usr/bin/gh");
    }
}

TEST_F(ExecutableLocatorTest, AnExecutableOverrideWins)
{
    script("usr/bin/git");
    const QString mine = script("custom/git");
    // The override wins even though usr/bin/git, first in the list, exists.
    EXPECT_EQ(ExecutableLocator(mine, std::nullopt, locations()).locateGit(), mine);

    script("usr/bin/gh");
    const QString myGh = script("custom/gh");
    EXPECT_EQ(ExecutableLocator(std::nullopt, myGh, locations()).locateGitHubCLI(), myGh);
}

TEST_F(ExecutableLocatorTest, UnusableOverridesFallThroughSilently)
{
    const QString listed = script("usr/local/bin/git");
    folder.write("custom/not-executable", "#!/bin/sh\n");
    folder.makeFolder("custom/folder");
    // A missing file, an empty override, a file without execute rights, a folder, and a path with
    // a leading space all fall back to the listed git. The space is kept as part of the path, not
    // trimmed.
    for (const QString& override : {folder.filePath("custom/missing"), QString(), folder.filePath("custom/not-executable"),
                                    folder.filePath("custom/folder"), " " + listed}) {
        EXPECT_EQ(ExecutableLocator(override, std::nullopt, locations()).locateGit(), listed)
            << override.toStdString();
    }
    // The listed git was found, so xcrun never ran.
    EXPECT_FALSE(xcrunRan());
}

TEST_F(ExecutableLocatorTest, AnOverrideIsTakenLiterallyAgainstTheWorkingFolder)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    // Before a folder literally named '~' exists under the working folder, the override finds
    // nothing. The tilde is not expanded, and with nothing listed and no xcrun script, git is not
    // found.
    const auto tilde = ExecutableLocator(QStringLiteral("~/bin/git"), std::nullopt, locations()).locateGit();
    const QString literal = script("~/bin/git");
    const auto found = ExecutableLocator(QStringLiteral("~/bin/git"), std::nullopt, locations()).locateGit();
    // The working folder is restored before any check runs.
    QDir::setCurrent(previous);

    EXPECT_FALSE(tilde.has_value());
    // The same relative override now resolves to the script in the temporary folder.
    EXPECT_EQ(found, literal);
}

TEST_F(ExecutableLocatorTest, ListedLocationsInOrder)
{
    const QString third = script("usr/local/bin/git");
    xcrun("echo /bin/sh\n");
    // Only the third listed git exists, and it is chosen without running xcrun, even though xcrun
    // would answer.
    EXPECT_EQ(ExecutableLocator(std::nullopt, std::nullopt, locations()).locateGit(), third);
    EXPECT_FALSE(xcrunRan());
    const QString second = script("opt/homebrew/bin/git");
    // Adding the second listed git makes it win over the third.
    EXPECT_EQ(ExecutableLocator(std::nullopt, std::nullopt, locations()).locateGit(), second);

    const QString local = script("usr/local/bin/gh");
    script("opt/local/bin/gh");
    // For the GitHub CLI the third location beats the fourth; then the second and the first each
    // take over as they appear.
    EXPECT_EQ(ExecutableLocator(std::nullopt, std::nullopt, locations()).locateGitHubCLI(), local);
    const QString homebrew = script("opt/homebrew/bin/gh");
    EXPECT_EQ(ExecutableLocator(std::nullopt, std::nullopt, locations()).locateGitHubCLI(), homebrew);
    const QString distribution = script("usr/bin/gh");
    EXPECT_EQ(ExecutableLocator(std::nullopt, std::nullopt, locations()).locateGitHubCLI(), distribution);
}

TEST_F(ExecutableLocatorTest, DeveloperToolsLocatorIsTheLastResortForGitOnly)
{
    const QString answer = script("elsewhere/git");
    // The script exits with status 3 unless called as --find git. Otherwise it writes a complaint
    // to standard error and prints the answer; the locator ignores standard error and returns the
    // printed path.
    xcrun("[ \"$1\" = --find ] && [ \"$2\" = git ] || exit 3\necho 'complaint' >&2\nprintf '%s\\n' '" +
          answer.toUtf8() + "'\n");
    EXPECT_EQ(ExecutableLocator(std::nullopt, std::nullopt, locations()).locateGit(), answer);

    // The marker is removed so the following check shows that xcrun is not run for the GitHub CLI.
    QFile::remove(folder.filePath("xcrun-ran"));
    const auto gh = ExecutableLocator(std::nullopt, std::nullopt, locations()).locateGitHubCLI();
    ASSERT_FALSE(gh.has_value());
    EXPECT_TRUE(gh.error().is<TallowmereError::GitHubCLINotInstalled>());
    EXPECT_FALSE(xcrunRan());
}

TEST_F(ExecutableLocatorTest, AnyDeveloperToolsLocatorFailureMeansGitIsMissing)
{
    folder.write("elsewhere/plain-file", "not a program");
    // Each body makes xcrun fail in its own way: it names a file that is not executable, exits
    // with status 1 after a valid answer, prints only a newline, or sleeps past the time-out.
    const QByteArray answers[]{
        "printf '%s\\n' '" + folder.filePath("elsewhere/plain-file").toUtf8() + "'\n", // not executable
        "echo /bin/sh\nexit 1\n",                                                          // failing status
        "printf '\\n'\n",                                                                  // empty answer
        "sleep 30\necho /bin/sh\n",                                                        // never answers in time
    };
    auto quick = locations();
    // A 200 ms time-out keeps the sleeping case short.
    quick.xcrunTimeout = 200ms;
    for (const QByteArray& body : answers) {
        xcrun(body);
        const auto git = ExecutableLocator(std::nullopt, std::nullopt, quick).locateGit();
        ASSERT_FALSE(git.has_value()) << body.toStdString();
        EXPECT_TRUE(git.error().is<TallowmereError::GitNotInstalled>());
    }
    // With xcrun itself removed, git is again reported as not installed.
    QFile::remove(quick.xcrun);
    EXPECT_TRUE(ExecutableLocator(std::nullopt, std::nullopt, quick).locateGit().error().is<TallowmereError::GitNotInstalled>());
}

// Root may run any file with an execute bit, so this case runs again as an unprivileged user.
TEST_F(ExecutableLocatorTest, AProgramOnlyItsOwnerMayRunIsPassedOverByOthers)
{
    // A set variable means this run is the child started below as nobody; the variable holds the
    // folder the parent prepared.
    const QByteArray childFolder = qgetenv("TALLOWMERE_LOCATOR_FOLDER");
    if (!childFolder.isEmpty()) {
        const QString root = QString::fromLocal8Bit(childFolder);
        ExecutableLocator::SearchLocations moved;
        moved.git = {root + "/usr/bin/git", root + "/usr/local/bin/git"};
        moved.gitHubCLI = {root + "/usr/bin/gh"};
        moved.xcrun = root + "/usr/bin/xcrun";
        // usr/bin/git may be run only by its owner, so the child passes over it for
        // usr/local/bin/git. The only listed GitHub CLI is owner-only too, so none is found.
        EXPECT_EQ(ExecutableLocator(std::nullopt, std::nullopt, moved).locateGit(), root + "/usr/local/bin/git");
        EXPECT_FALSE(ExecutableLocator(std::nullopt, std::nullopt, moved).locateGitHubCLI().has_value());
        return;
    }
    // Handing the folder to another user needs root; otherwise the test is skipped.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the folder to another user";

    // Owner-only programs are readable by others but not executable by them.
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther;
    const auto everyone = ownerOnly | QFile::ExeOther;
    QFile::setPermissions(script("usr/bin/git"), ownerOnly);
    QFile::setPermissions(script("usr/bin/gh"), ownerOnly);
    QFile::setPermissions(script("usr/local/bin/git"), everyone);
    const auto traversable = everyone | QFile::ExeOwner;
    // The temporary folder and each folder on the way to the scripts get read and search rights
    // for everyone, so nobody can reach the scripts.
    for (const QString& folderPath : {folder.path(), folder.filePath("usr"), folder.filePath("usr/bin"),
                                      folder.filePath("usr/local"), folder.filePath("usr/local/bin")})
        QFile::setPermissions(folderPath, traversable);
    // Root itself finds the owner-only program.
    ExecutableLocator::SearchLocations moved = locations();
    // usr/bin/git is listed first, so root, which may run it, finds that one.
    EXPECT_EQ(ExecutableLocator(std::nullopt, std::nullopt, moved).locateGit(), folder.filePath("usr/bin/git"));

    QProcess child;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TALLOWMERE_LOCATOR_FOLDER", folder.path());
    child.setProcessEnvironment(environment);
    // setpriv starts this same test binary as nobody with no extra groups, filtered to this one
    // test, so the child takes the branch at the top.
    child.start("/usr/bin/setpriv",
                {"--reuid=nobody", "--regid=nogroup", "--clear-groups", QCoreApplication::applicationFilePath(),
                 "--gtest_filter=ExecutableLocatorTest.AProgramOnlyItsOwnerMayRunIsPassedOverByOthers"});
    // The child gets up to 60 seconds. An exit status of 0 means its expectations passed;
    // otherwise its output is shown.
    ASSERT_TRUE(child.waitForFinished(60'000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString()
                                   << child.readAllStandardError().toStdString();
}

} // namespace
