#include "Services/BuildOutput/BuildArtifactProvider.h"
#include "Services/BuildOutput/TrackedFolderFilter.h"
#include "Services/Process/SystemProcessRunner.h"
#include "Support/GitSandbox.h"
#include "Support/ScopedEnvironmentVariable.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

// The filter reads work trees' index files where that gives git's own answer and asks git
// elsewhere: the folders kept must be the same either way.
namespace {

QSet<QString> buildOutputNames()
{
    QSet<QString> names;
    for (const auto& row : BuildArtifactProvider::recognised())
        names.insert(row.name);
    return names;
}

struct Filtered {
    QStringList kept;
    quint64 processes = 0;
};

Filtered filterMatches(const QStringList& matches)
{
    const TrackedFolderFilter filter(GitCommandRunner(std::make_shared<SystemProcessRunner>(), GitSandbox::gitPath()));
    const quint64 before = SystemProcessRunner::startedProcessCount();
    const auto kept = filter.foldersWithoutTrackedFiles(matches);
    const quint64 processes = SystemProcessRunner::startedProcessCount() - before;
    EXPECT_TRUE(kept);
    return {kept.value_or(QStringList()), processes};
}

// As `filterMatches`, with every work tree asked through git: a variable of git's that the
// index reading does not know keeps it from reading index files, and changes nothing git lists.
Filtered filterMatchesAskingGit(const QStringList& matches)
{
    const ScopedEnvironmentVariable ceiling("GIT_CEILING_DIRECTORIES", QByteArray("/nonexistent-ceiling"));
    return filterMatches(matches);
}

// Projects as a developer's folder holds them: output committed, ignored, untracked, and
// indexes in every form git writes.
class TrackedFolderFilterProjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int index = 0; index < 6; ++index) {
            const QString project = sandbox.makeRepository(QStringLiteral("projects/p%1").arg(index));
            sandbox.commitFile(project, ".gitignore", "node_modules/\ntarget/\n");
            sandbox.commitFile(project, "src/main.ts", "x");
            if (index % 2 == 0)
                sandbox.commitFile(project, "dist/chunk.js", "committed output");
            else
                sandbox.writeFile(project, "dist/chunk.js", "untracked output");
            sandbox.writeFile(project, "node_modules/pkg/index.js", "ignored");
            sandbox.writeFile(project, "target/debug/app", "ignored");
            sandbox.writeFile(project, "build/out.o", "untracked");
        }
        const QString projects = sandbox.filePath("projects");
        // Version 4, intent-to-add, an unmerged path, and a split index git must be asked about.
        sandbox.git(projects + "/p1", {"update-index", "--index-version", "4"});
        sandbox.git(projects + "/p2", {"add", "-N", "--", "build/out.o"});
        const QString p3 = projects + "/p3";
        sandbox.git(p3, {"switch", "--quiet", "-c", "other"});
        sandbox.commitFile(p3, "build/conflict.txt", "theirs\n");
        sandbox.git(p3, {"switch", "--quiet", "main"});
        sandbox.commitFile(p3, "build/conflict.txt", "ours\n");
        sandbox.git(p3, {"merge", "--quiet", "other"}, 1);
        sandbox.git(projects + "/p4", {"update-index", "--split-index"});
        // A linked worktree, a repository inside another, and a project outside any.
        sandbox.git(projects + "/p0", {"worktree", "add", "--quiet", "-b", "feature", "../p0-feature"});
        sandbox.writeFile(projects + "/p0-feature", "build/out.o", "untracked");
        const QString inner = sandbox.makeRepository("projects/p5/packages/inner");
        sandbox.commitFile(inner, "build/keep.txt", "tracked by the inner repository");
        sandbox.writeFile(projects, "plain/node_modules/pkg/index.js", "no repository");
    }

    QStringList matches() const
    {
        return BuildArtifactProvider::findMatches(sandbox.filePath("projects"), buildOutputNames(),
                                                  BuildArtifactProvider::discoveryDepth);
    }

    GitSandbox sandbox;
};

TEST_F(TrackedFolderFilterProjects, ReadingIndexFilesKeepsWhatAskingGitKeepsWithFewerProcesses)
{
    const QStringList found = matches();
    const QString projects = QFileInfo(sandbox.filePath("projects")).canonicalFilePath();
    ASSERT_GE(found.size(), 25);
    const Filtered read = filterMatches(found);
    const Filtered asked = filterMatchesAskingGit(found);
    EXPECT_EQ(read.kept.join('\n').toStdString(), asked.kept.join('\n').toStdString());
    for (const QString& withheld : {projects + "/p0/dist", projects + "/p2/build", projects + "/p3/build",
                                    projects + "/p5/packages/inner/build"}) {
        EXPECT_FALSE(read.kept.contains(withheld)) << withheld.toStdString();
    }
    for (const QString& offered : {projects + "/p1/dist", projects + "/p3/target", projects + "/p4/build",
                                   projects + "/p0-feature/build", projects + "/plain/node_modules"}) {
        EXPECT_TRUE(read.kept.contains(offered)) << offered.toStdString();
    }
    // Eight work trees asked one by one; reading asks git once, plus the split index.
    EXPECT_EQ(asked.processes, 8u);
    EXPECT_EQ(read.processes, 2u);
}

TEST_F(TrackedFolderFilterProjects, UserSettingsGitMustWeighSendEveryWorkTreeToGit)
{
    const QStringList found = matches();
    const QString projects = QFileInfo(sandbox.filePath("projects")).canonicalFilePath();
    const QString settings = sandbox.folder().write("user.gitconfig", "[core]\n\tfilemode = maybe\n");
    const ScopedEnvironmentVariable global("GIT_CONFIG_GLOBAL", QFile::encodeName(settings));
    // A value git cannot parse: git refuses every command, so nothing in a work tree is offered.
    const Filtered refused = filterMatches(found);
    EXPECT_EQ(refused.kept, QStringList{projects + "/plain/node_modules"});

    // A sparse index setting may change the index's form in memory: git is asked, and answers.
    sandbox.folder().write("user.gitconfig", "[index]\n\tsparse = true\n");
    const Filtered asked = filterMatches(found);
    EXPECT_EQ(asked.processes, 9u);
    EXPECT_EQ(asked.kept, filterMatchesAskingGit(found).kept);
    EXPECT_TRUE(asked.kept.contains(projects + "/p1/dist"));
}

TEST_F(TrackedFolderFilterProjects, ARepositoryOfAnotherUserIsLeftToGitWhichRefusesIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a repository to another user";
    const QString project = sandbox.filePath("projects/p1");
    QProcess chown;
    chown.start("/bin/chown", {"-R", "nobody", project});
    ASSERT_TRUE(chown.waitForFinished(30'000));
    ASSERT_EQ(chown.exitCode(), 0);

    const QStringList found = matches();
    const Filtered read = filterMatches(found);
    EXPECT_EQ(read.kept, filterMatchesAskingGit(found).kept);
    const QString inside = QFileInfo(project).canonicalFilePath() + '/';
    EXPECT_TRUE(std::any_of(found.cbegin(), found.cend(), [&](const QString& folder) { return folder.startsWith(inside); }));
    for (const QString& folder : read.kept) {
        EXPECT_FALSE(folder.startsWith(inside)) << folder.toStdString();
    }
    EXPECT_TRUE(read.kept.contains(QFileInfo(sandbox.filePath("projects/p5/build")).canonicalFilePath()));
}

} // namespace
