#include "Services/Cleanup/RemovalChecks/PreRemovalCheck.h"
#include "Support/CleanupRunFixture.h"
#include "Support/DeepFolder.h"

#include <QFile>

#include <QFile>

#include <gtest/gtest.h>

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

    EXPECT_EQ(outcome(plan), describe(TallowmereError::commandFailed("git status", 0, "3 reviewed file(s) are still uncommitted.")));
    const auto status = f.runner->invocations().constLast();
    EXPECT_EQ(status.arguments, (QStringList{"status", "--porcelain=v2", "-z", "--untracked-files=all", "--ignored=no"}));
    EXPECT_EQ(status.currentDirectory, f.worktree);
    EXPECT_EQ(status.timeout, Seconds(30));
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
    EXPECT_EQ(outcome(plan), describe(TallowmereError::commandFailed("git status", 0, "1 reviewed file(s) are still uncommitted.")));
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
    const auto* error = result.error().as<TallowmereError::CommandFailed>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->command, "git status --porcelain=v2 -z --untracked-files=all --ignored=no");
    EXPECT_EQ(error->exitCode, 0);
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
