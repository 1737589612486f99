#include "Services/Cleanup/RemovalChecks/PreRemovalCheck.h"
#include "Support/CleanupRunFixture.h"
#include "Support/DeepFolder.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class PreRemovalCheckTest : public ::testing::Test {
protected:
    CleanupRunFixture f;
    PreRemovalCheck check{GitCommandRunner(f.runner, GitSandbox::gitPath()), f.inspector};

    QString outcome(const CleanupPlan& plan) const
    {
        const auto result = check.assertUnchangedExceptPreservation(plan, plan.worktree.ignoredEntries);
        return result ? QStringLiteral("ok") : result.error().description();
    }
    static QString describe(TallowmereError error) { return Failure(std::move(error)).description(); }
};

TEST_F(PreRemovalCheckTest, ReviewedFilesStillUncommittedAreCountedOnceEach)
{
    f.writeWork();
    CleanupPlan plan = f.plan();
    // Listed twice: still one file.
    plan.trackedPathsToCommit.append("src/app.txt");
    ASSERT_EQ(plan.pathsToCommit().size(), 4);
    f.runner->clear();

    EXPECT_EQ(outcome(plan), describe(TallowmereError::worktreeActive(
                                 f.worktree, "3 reviewed file(s) are still uncommitted: draft with space.md, notes/idea.txt, "
                                             "src/app.txt.")));
    const auto invocations = f.runner->invocations();
    const auto status = std::find_if(invocations.cbegin(), invocations.cend(), [](const auto& invocation) {
        return invocation.arguments == QStringList{"status", "--porcelain=v2", "-z", "--untracked-files=all", "--ignored=no"};
    });
    ASSERT_NE(status, invocations.cend());
    EXPECT_EQ(status->currentDirectory, f.worktree);
    EXPECT_EQ(status->timeout, Seconds(30));
    // The one tracked file changed on disk only is asked about again, as `git add` read it.
    const auto asStaged = invocations.constLast();
    EXPECT_EQ(asStaged.arguments, (QStringList{"--literal-pathspecs", "status", "--porcelain=v2", "-z", "--untracked-files=no",
                                               "--ignored=no", "--ignore-submodules=all", "--", "src/app.txt"}));
    EXPECT_EQ(asStaged.currentDirectory, f.worktree);
}

TEST_F(PreRemovalCheckTest, OnlyReviewedFilesCountNotNewOnesNorIgnoredOnes)
{
    f.writeWork();
    const CleanupPlan plan = f.plan();
    f.git(f.worktree, {"add", "--all"});
    f.git(f.worktree, {"commit", "--quiet", "-m", "preserved"});
    // Appeared after the review: git's own removal refuses it, this check leaves it alone.
    f.write("later.txt", "after the review\n");
    f.write("node_modules/pkg/index.js", "ignored\n");
    EXPECT_EQ(outcome(plan), "ok");

    // Without paths to commit nothing can be still uncommitted, whatever git status says.
    CleanupPlan nothingReviewed = plan;
    nothingReviewed.trackedPathsToCommit.clear();
    nothingReviewed.untrackedPathsToCommit.clear();
    f.write("src/app.txt", "changed once more\n");
    EXPECT_EQ(outcome(nothingReviewed), "ok");
    EXPECT_EQ(outcome(plan),
              describe(TallowmereError::worktreeActive(f.worktree, "1 reviewed file(s) are still uncommitted: src/app.txt.")));
}

// A filter of the repository's own (a secret stored encrypted) and files under it whose index entries
// are racily clean (time stamps no older than the index): read without the filter, they differ from
// what the repository stores. A reviewed one that `git add` read through the filter and stored
// unchanged is read through it once more, as git add read it; nothing else is.
TEST_F(PreRemovalCheckTest, AReviewedFileUnderTheRepositorysOwnFilterIsJudgedAsGitAddReadIt)
{
    const QString log = f.sandbox.filePath("filter.log");
    const QString clean = f.sandbox.writeFile(f.sandbox.path(), "clean-filter",
                                              "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log.toUtf8() + "'\nexec tr A-Za-z N-ZA-Mn-za-m\n");
    ASSERT_TRUE(QFile::setPermissions(clean, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    f.git(f.worktree, {"config", "filter.rot.clean", "'" + clean + "' %f"});
    f.git(f.worktree, {"config", "filter.rot.smudge", "tr A-Za-z N-ZA-Mn-za-m"});
    f.write(".gitattributes", "*.secret filter=rot\n");
    f.write("reviewed.secret", "password=hunter\n");
    f.write("other.secret", "token=swordfish\n");
    f.git(f.worktree, {"add", "--all"});
    f.git(f.worktree, {"commit", "--quiet", "-m", "secrets"});
    for (const char* name : {"reviewed.secret", "other.secret"}) {
        QFile file(f.worktree + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(600), QFileDevice::FileModificationTime));
    }
    // The user's own status, which refreshes the index through the filter.
    ASSERT_EQ(f.git(f.worktree, {"status", "--porcelain"}), "");
    CleanupPlan plan = f.plan();
    ASSERT_EQ(plan.trackedPathsToCommit, (QStringList{"other.secret", "reviewed.secret"}));
    plan.trackedPathsToCommit = {"reviewed.secret"};
    f.git(f.worktree, {"add", "--", "reviewed.secret"});
    QFile::remove(log);

    EXPECT_EQ(outcome(plan), "ok");
    QFile read(log);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), "reviewed.secret\n");
    read.close();

    // Nothing reviewed: the filter is not run.
    QFile::remove(log);
    CleanupPlan nothingReviewed = plan;
    nothingReviewed.trackedPathsToCommit.clear();
    EXPECT_EQ(outcome(nothingReviewed), "ok");
    EXPECT_FALSE(QFileInfo::exists(log));

    // Changed since, it is still uncommitted however it is read.
    f.write("reviewed.secret", "password=changed\n");
    EXPECT_EQ(outcome(plan), describe(TallowmereError::worktreeActive(
                                 f.worktree, "1 reviewed file(s) are still uncommitted: reviewed.secret.")));
}

// Git removes ignored files with the worktree without a word: one that appeared after the run
// started was neither archived nor listed.
TEST_F(PreRemovalCheckTest, IgnoredEntriesThatAppearedSinceTheStartStopTheRemoval)
{
    f.sandbox.writeFile(f.repository, ".git/info/exclude", "*.local\nlocal/\n");
    f.write("local/readme.txt", "kept here\n");
    const CleanupPlan plan = f.plan();
    const auto appeared = [&](const QString& paths) {
        return describe(TallowmereError::worktreeActive(f.worktree, "Ignored files appeared while the cleanup ran: " + paths + "."));
    };
    struct Case {
        const char* name;
        QStringList written;
        QString outcome;
    };
    const QList<Case> cases = {
        {"rebuildable output", {"node_modules/pkg/index.js"}, "ok"},
        {"another file in a folder that was there", {"local/more.txt"}, "ok"},
        {"a sensitive file", {".env"}, appeared(".env")},
        {"a sensitive file inside a folder that was there", {"local/id_rsa"}, appeared("local/id_rsa")},
        {"files of unknown kind, beyond those named",
         {"a.local", "b.local", "c.local", "d.local", "e.local"},
         appeared("a.local, b.local, c.local and 2 more")},
    };
    for (const Case& c : cases) {
        for (const QString& path : c.written)
            f.write(path, "written while the cleanup ran\n");
        EXPECT_EQ(outcome(plan), c.outcome) << c.name;
        for (const QString& path : c.written)
            QFile::remove(f.worktree + "/" + path);
    }
}

TEST_F(PreRemovalCheckTest, GitMustStillListAnOrdinaryUnlockedLinkedWorktree)
{
    CleanupPlan plan = f.plan();

    f.git(f.repository, {"worktree", "lock", "--reason", "agent at work", f.worktree});
    EXPECT_EQ(outcome(plan), describe(TallowmereError::worktreeLocked(f.worktree, QString("agent at work"))));
    f.git(f.repository, {"worktree", "unlock", f.worktree});
    f.git(f.repository, {"worktree", "lock", f.worktree});
    const auto lockedWithoutReason = check.assertUnchangedExceptPreservation(plan, plan.worktree.ignoredEntries);
    ASSERT_FALSE(lockedWithoutReason.has_value());
    EXPECT_EQ(lockedWithoutReason.error(), Failure(TallowmereError::worktreeLocked(f.worktree, std::nullopt)));
    f.git(f.repository, {"worktree", "unlock", f.worktree});

    CleanupPlan main = plan;
    main.worktree.path = f.repository;
    EXPECT_EQ(outcome(main), describe(TallowmereError::worktreeRemovalFailed(f.repository, "It is the main worktree.")));

    // A listing that fails cannot vouch for the worktree.
    CleanupPlan unlisted = plan;
    unlisted.worktree.repositoryRoot = f.sandbox.folder().makeFolder("not-a-repository");
    EXPECT_EQ(outcome(unlisted), describe(TallowmereError::pathMissing(f.worktree)));

    // The same folder spelled differently is still the listed worktree.
    CleanupPlan respelled = plan;
    respelled.worktree.path = f.worktree + "/./";
    EXPECT_EQ(outcome(respelled), "ok");
}

TEST_F(PreRemovalCheckTest, AStatusThatLeftFoldersUnreadStopsTheRemoval)
{
    // git worktree remove would delete the tracked files and the .git file, then fail beneath the
    // folder it cannot name.
    const CleanupPlan plan = f.plan();
    ASSERT_EQ(outcome(plan), "ok");
    const DeepFolder deep(f.worktree, "unsaved.txt", "work\n");
    ASSERT_TRUE(deep.made());

    const auto result = check.assertUnchangedExceptPreservation(plan, plan.worktree.ignoredEntries);
    ASSERT_FALSE(result.has_value());
    // Said as what git found, not as a command that failed: git exits 0.
    const auto* error = result.error().as<TallowmereError::RepositoryUnreadable>();
    ASSERT_NE(error, nullptr) << result.error().description().toStdString();
    EXPECT_EQ(error->path, f.worktree);
    EXPECT_TRUE(error->message.startsWith("Git could not open some of its folders, so what they hold is unknown. Git said: "))
        << error->message.toStdString();
    EXPECT_TRUE(error->message.contains("could not open directory '" + deep.topName())) << error->message.toStdString();
}

TEST_F(PreRemovalCheckTest, AFolderThatIsNoLongerTheListedWorktreeStopsTheRemoval)
{
    const CleanupPlan plan = f.plan();
    ASSERT_TRUE(QFile::remove(f.worktree + "/.git"));
    const auto result = check.assertUnchangedExceptPreservation(plan, plan.worktree.ignoredEntries);
    ASSERT_FALSE(result.has_value());
    const auto* error = result.error().as<TallowmereError::WorktreeRemovalFailed>();
    ASSERT_NE(error, nullptr) << result.error().description().toStdString();
    EXPECT_TRUE(error->message.startsWith("Git lists this worktree as prunable")) << error->message.toStdString();
}

} // namespace
