#include "Services/Cleanup/RemovalChecks/WorktreeSurvey.h"
#include "Support/DeepFolder.h"
#include "Support/GitSandbox.h"
#include "Support/RecordingProcessRunner.h"
#include "Support/TemporaryFolder.h"
#include "Support/UnprivilegedChild.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A linked worktree "feature" of the repository "repo", with the repository "library" at hand to
// be added as a submodule or cloned into it.
class SurveyedWorktree : public ::testing::Test {
protected:
    SurveyedWorktree()
    {
        library = sandbox.makeRepository("library");
        repository = sandbox.makeRepository("repo");
        sandbox.commitFile(repository, ".gitignore", ".claude/\nvendor/\nnode_modules/\n", "ignore rules");
        sandbox.commitFile(repository, "src/app.txt", "app\n", "app");
        worktree = sandbox.filePath("worktrees/feature");
        sandbox.git(repository, {"worktree", "add", "--quiet", "-b", "feature", worktree});
    }

    std::optional<QString> refusal() const
    {
        return WorktreeSurvey::removalRefusal(GitCommandRunner(runner, GitSandbox::gitPath()), worktree);
    }

    GitSandbox sandbox;
    QString library;
    QString repository;
    QString worktree;
    std::shared_ptr<RecordingProcessRunner> runner = std::make_shared<RecordingProcessRunner>();
};

TEST_F(SurveyedWorktree, FindsEveryRepositoryInsideButItsOwnLinkAndRegisteredSubmodules)
{
    EXPECT_EQ(refusal(), std::nullopt);
    // Git itself refuses to remove a worktree with a populated submodule.
    sandbox.git(worktree, {"-c", "protocol.file.allow=always", "submodule", "add", "--quiet", library, "modules/library"});
    EXPECT_EQ(refusal(), std::nullopt);

    sandbox.git(repository, {"worktree", "add", "--quiet", "-b", "inner", worktree + "/.claude/worktrees/inner"});
    sandbox.git(worktree, {"clone", "--quiet", library, "vendor/library"});
    sandbox.git(worktree, {"init", "--quiet", "node_modules/pkg"});
    // Made where git's status never looks: a folder that holds tracked files.
    sandbox.git(worktree, {"init", "--quiet", "src"});

    const WorktreeSurvey survey = WorktreeSurvey::of(worktree);
    EXPECT_EQ(survey.repositories,
              (QStringList{".claude/worktrees/inner", "modules/library", "node_modules/pkg", "src", "vendor/library"}));
    EXPECT_TRUE(survey.mountPoints.isEmpty());
    EXPECT_EQ(survey.undeletable.has_value(), false);
    EXPECT_EQ(survey.tooLong, std::nullopt);
    // The clone of "library" holds nothing of its own: it goes with the worktree.
    EXPECT_EQ(refusal(), WorktreeSurvey::repositoryText(".claude/worktrees/inner", 2));
    // Only the folders found are asked of the index, and only git's index is read.
    EXPECT_TRUE(runner->argumentLists().contains(QStringList{"--literal-pathspecs", "ls-files", "--stage", "-z", "--",
                                                             ".claude/worktrees/inner", "modules/library",
                                                             "node_modules/pkg", "src", "vendor/library"}));
}

TEST_F(SurveyedWorktree, NamesThePathTooLongForTheSystemToName)
{
    QDir().mkpath(worktree + "/node_modules");
    const DeepFolder deep(worktree + "/node_modules", "leaf.js", "generated\n");
    ASSERT_TRUE(deep.made());

    const WorktreeSurvey survey = WorktreeSurvey::of(worktree);
    ASSERT_TRUE(survey.tooLong.has_value());
    EXPECT_TRUE(survey.tooLong->startsWith("node_modules/" + deep.topName() + "/")) << survey.tooLong->toStdString();
    EXPECT_GE(QFile::encodeName(worktree + "/" + *survey.tooLong).size(), 4096);
    EXPECT_EQ(refusal(), WorktreeSurvey::tooLongText(*survey.tooLong));
    // Named by its two ends.
    EXPECT_LT(refusal()->size(), 500);
}

// Run as nobody: for each worktree folder given, the survey's refusal or "none", a line each.
int reportUndeletable(const QStringList& folders)
{
    for (const QString& folder : folders) {
        const auto refusal = WorktreeSurvey::of(folder).refusal();
        std::printf("%s\n", qUtf8Printable(refusal.value_or("none")));
    }
    return 0;
}

const bool undeletableRegistered = UnprivilegedChild::add(QStringLiteral("survey-undeletable"), reportUndeletable);

void setMode(const QString& path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// Under root, the tree becomes nobody's, as the child runs as nobody.
void giveToNobody(const QString& path)
{
    if (::geteuid() != 0)
        return;
    QProcess chown;
    chown.start("/usr/bin/chown", {"-R", "nobody:nogroup", path});
    ASSERT_TRUE(chown.waitForFinished(30'000));
    ASSERT_EQ(chown.exitCode(), 0) << chown.readAllStandardError().toStdString();
}

TEST(WorktreeSurvey, FoldersThisUserCannotEmptyAreNamedWithTheReason)
{
    TemporaryFolder folder;
    setMode(folder.path(), 0755);
    UnprivilegedChild::openWayTo("/", folder.filePath("x"));
    // A module cache, whose folders are read-only; a folder that cannot be listed; an empty
    // read-only folder (removed from its parent, so it does not count); a worktree held by a
    // folder the user may not change.
    folder.write("cache/.git", "gitdir: /elsewhere\n");
    folder.write("cache/mod/example.com/pkg@v1/pkg.go", "package pkg\n");
    folder.write("private/notes/a.txt", "notes\n");
    folder.makeFolder("empty/frozen");
    folder.write("empty/kept.txt", "kept\n");
    folder.write("held/worktree/a.txt", "a\n");
    giveToNobody(folder.path());
    setMode(folder.filePath("cache/mod/example.com/pkg@v1"), 0555);
    setMode(folder.filePath("cache/mod/example.com"), 0555);
    setMode(folder.filePath("private/notes"), 0311);
    setMode(folder.filePath("empty/frozen"), 0555);
    setMode(folder.filePath("held"), 0555);
    QStringList worktrees{folder.filePath("cache"), folder.filePath("private"), folder.filePath("empty"),
                          folder.filePath("held/worktree")};
    QStringList expected{
        WorktreeSurvey::undeletableText({"mod/example.com", "this user lacks write permission on it"}),
        WorktreeSurvey::undeletableText({"notes", "it cannot be read"}),
        "none",
        WorktreeSurvey::undeletableText({folder.filePath("held"), "this user lacks write permission on it"}),
    };
    // A sticky folder anyone may write, holding root's file (only root can make one).
    if (::geteuid() == 0) {
        folder.write("shared/tmp/root.txt", "root's\n");
        setMode(folder.filePath("shared/tmp"), 01777);
        ASSERT_EQ(::chown(QFile::encodeName(folder.filePath("shared")).constData(), 65534, 65534), 0);
        worktrees.append(folder.filePath("shared"));
        expected.append(WorktreeSurvey::undeletableText({"tmp", "it is sticky and root.txt belongs to another user"}));
    }

    const auto outcome = UnprivilegedChild::run("survey-undeletable", worktrees);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errorOutput.toStdString();
    EXPECT_EQ(outcome.output.split('\n', Qt::SkipEmptyParts), expected) << outcome.output.toStdString();
    for (const char* path : {"cache/mod/example.com/pkg@v1", "cache/mod/example.com", "private/notes", "empty/frozen", "held"})
        setMode(folder.filePath(path), 0755);
}

} // namespace
