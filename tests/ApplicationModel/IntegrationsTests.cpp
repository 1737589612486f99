/*
 * Checks how the model picks the git and gh executables it runs from the settings' path overrides.
 * A git override that names an executable script is the git that gets invoked. An override that is
 * blank, a plain file, a folder or a missing path is ignored, and git from the usual location
 * answers instead. A gh override reports its signed-in hosts in order, with its version and path.
 * gh is never queried while git is absent.
 */
#include "ApplicationModel/ModelTesting.h"

#include "Support/FakeGitHubCLI.h"
#include "Support/GitSandbox.h"

#include <QDir>
#include <QFile>

class Integrations : public ModelTest {
protected:
    // A script that runs the real git, as a user's own wrapper would.
    QString gitWrapper() const
    {
        // The script sits in the sandbox's bin folder and execs the real git with every argument.
        // The execute bits make it a program rather than a plain file like the one the next test
        // expects to be passed over.
        const QString path = sandbox.filePath(QStringLiteral("bin/git-wrapper"));
        QDir().mkpath(sandbox.filePath(QStringLiteral("bin")));
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexec '" + GitSandbox::gitPath().toUtf8() + "' \"$@\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                              | QFile::ReadOther | QFile::ExeOther);
        return path;
    }

    GitSandbox sandbox;
    FakeGitHubCLI gh;
};

TEST_F(Integrations, AGitOverrideNamingAnExecutableIsTheGitThatRuns)
{
    // With the doubles' git removed, only the override can supply git, so a clean status shows the
    // wrapper was accepted.
    doubles.removeGit();
    doubles.settings->setGitPathOverride(gitWrapper());
    const QString repository = sandbox.makeRepository(QStringLiteral("projects/app"));
    sandbox.commitFile(repository, QStringLiteral("README.md"), "read me\n");
    AppModel& model = makeModel();
    ASSERT_TRUE(await(model.refreshIntegrations()));
    EXPECT_FALSE(model.gitStatusMessage());

    ASSERT_TRUE(await(model.addWatchedFolder(sandbox.filePath(QStringLiteral("projects")))));
    ASSERT_TRUE(await(model.refreshWorktrees(false)));
    ASSERT_EQ(model.worktrees().size(), 1);
    // The log is expected to name each command by its executable's file name, so an entry starting
    // with 'git-wrapper ' shows the wrapper ran rather than another git.
    const QStringList events = doubles.log->events();
    EXPECT_TRUE(std::ranges::any_of(events, [](const QString& event) { return event.startsWith("git-wrapper "); }))
        << events.join(", ").toStdString();
}

TEST_F(Integrations, AnOverrideThatIsNoExecutableIsPassedOverQuietly)
{
    const QString plainFile = sandbox.writeFile(sandbox.path(), QStringLiteral("notes.txt"), "not a program\n");
    const struct {
        const char* name;
        QString override;
    } cases[] = {
        {"spaces", QStringLiteral("   ")},
        {"plain file", plainFile},
        {"folder", sandbox.path()},
        {"missing", sandbox.filePath(QStringLiteral("nowhere/git"))},
    };
    // Each case gets its own doubles and model, so one override cannot carry into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelDoubles local;
        local.settings->setGitPathOverride(c.override);
        AppModel model(local.services());
        ASSERT_TRUE(await(model.refreshIntegrations()));
        // The usual location answers instead.
        EXPECT_FALSE(model.gitStatusMessage());
        // Removing git afterwards shows the earlier answer came from the usual location: once it
        // is gone, the status reports git missing despite the override.
        local.removeGit();
        ASSERT_TRUE(await(model.refreshIntegrations()));
        EXPECT_EQ(model.gitStatusMessage(), QStringLiteral("Git was not found on this computer."));
    }
}

TEST_F(Integrations, AGhOverrideGivesItsHostsInOrderWithVersionAndPath)
{
    gh.answer(QStringLiteral("version"), {FakeGitHubCLI::versionOutput(), {}, 0});
    gh.answer(QStringLiteral("auth-status"),
              {{}, FakeGitHubCLI::signedInStatus(QStringLiteral("github.com")) + FakeGitHubCLI::signedInStatus(QStringLiteral("git.example.com")), 0});
    doubles.settings->setGitHubCLIPathOverride(gh.executablePath());
    AppModel& model = makeModel();
    ASSERT_TRUE(await(model.refreshIntegrations()));
    const GitHubIntegrationStatus& status = model.githubStatus();
    EXPECT_TRUE(status.isInstalled);
    EXPECT_EQ(status.authenticatedHosts, (QStringList{"github.com", "git.example.com"}));
    EXPECT_EQ(status.executablePath, gh.executablePath());
    EXPECT_TRUE(status.version);
}

TEST_F(Integrations, WithoutGitAnInstalledGhIsNeitherAskedNorShown)
{
    gh.answer(QStringLiteral("version"), {FakeGitHubCLI::versionOutput(), {}, 0});
    gh.answer(QStringLiteral("auth-status"), {{}, FakeGitHubCLI::signedInStatus(QStringLiteral("github.com")), 0});
    doubles.settings->setGitHubCLIPathOverride(gh.executablePath());
    doubles.removeGit();
    AppModel& model = makeModel();
    ASSERT_TRUE(await(model.refreshIntegrations()));
    // Git missing yields a status message. gh is then reported unavailable and its call list stays
    // empty, so it was never launched even though it was configured.
    EXPECT_TRUE(model.gitStatusMessage());
    EXPECT_EQ(model.githubStatus(), GitHubIntegrationStatus::unavailable());
    EXPECT_TRUE(gh.calls().isEmpty());
}
