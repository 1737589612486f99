// Preserve-and-clean runs over real git where the user's own git settings make git see less than
// the worktree holds: untracked files hidden from git status, names that differ only in case, a
// work tree set to another folder. No run may lose what git was told not to show.
#include "Services/Cleanup/Run/CleanupCoordinator.h"
#include "Services/Git/Inspection/SharedRepositoryFacts.h"
#include "Support/CleanupRunFixture.h"
#include "Support/FileContents.h"
#include "Support/RecoveryBranch.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/TemporaryFolder.h"
#include "Support/WorktreeUserState.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace CleanupRunGitSettings {

std::string summaryText(const CleanupReceipt& receipt)
{
    return receipt.errorSummary.text().value_or("").toStdString();
}

// The worktree as an inspection of it alone sees it, and as one through the facts its repository
// shares with its other worktrees does.
QList<Worktree> inspectedBothWays(const CleanupRunFixture& f)
{
    const auto entries = f.inspector->listWorktrees(f.repository);
    EXPECT_TRUE(entries.has_value());
    const auto shared = f.inspector->shareRepository(*entries);
    for (const GitWorktreeEntry& entry : *entries) {
        if (entry.path == f.worktree)
            return {f.inspector->inspect(entry, f.repository, {}),
                    f.inspector->inspectInRepository(entry, f.repository, {}, shared.get())};
    }
    ADD_FAILURE() << "git does not list the worktree";
    return {};
}

TEST(CleanupRunGitSettings, UntrackedFilesTheUsersSettingHidesFromGitStatusKeepTheWorktree)
{
    enum class Scope { global, repository, worktree };
    struct Case {
        const char* name;
        Scope scope;
        // The untracked file the run must not lose.
        QString file;
        std::function<void(CleanupPlan&)> review;
        bool writtenWhileThePushRuns = false;
    };
    const QList<Case> cases{
        {"untracked files left out of the commit", Scope::repository, "notes/idea.txt",
         [](CleanupPlan& plan) { plan.untrackedPathsToCommit.clear(); }},
        {"a file written while the run pushed", Scope::worktree, "late.txt", [](CleanupPlan&) {}, true},
        {"a sensitive file left out of the vault", Scope::global, "credentials.json",
         [](CleanupPlan& plan) { plan.filesToArchive.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder home;
        const QString globalFile = home.filePath("gitconfig");
        QFile global(globalFile);
        ASSERT_TRUE(global.open(QIODevice::WriteOnly));
        global.write(c.scope == Scope::global ? "[status]\n\tshowUntrackedFiles = no\n" : "");
        global.close();
        ScopedEnvironmentVariable globalConfig("GIT_CONFIG_GLOBAL", globalFile.toUtf8());
        CleanupRunFixture f;
        if (c.scope == Scope::repository)
            f.git(f.repository, {"config", "status.showUntrackedFiles", "no"});
        if (c.scope == Scope::worktree) {
            f.git(f.repository, {"config", "extensions.worktreeConfig", "true"});
            f.git(f.worktree, {"config", "--worktree", "status.showUntrackedFiles", "no"});
        }
        f.writeWork();
        const QByteArray bytes = "the user's own " + c.file.toUtf8() + "\n";
        if (c.writtenWhileThePushRuns) {
            f.onProgress = [&](const CleanupProgress& progress) {
                if (progress.stage == CleanupStage::pushing)
                    f.write(c.file, bytes);
            };
        } else {
            f.write(c.file, bytes);
        }
        CleanupPlan plan = f.plan();
        c.review(plan);
        ASSERT_TRUE(plan.requiresPreservation());

        const CleanupReceipt receipt = f.execute(plan);

        // Git refuses to remove a worktree with untracked files; the run puts it back.
        EXPECT_NE(receipt.outcome, CleanupOutcome::succeeded) << summaryText(receipt);
        EXPECT_TRUE(QFileInfo::exists(f.worktree));
        EXPECT_EQ(contents(f.worktree + "/" + c.file), bytes);
        EXPECT_EQ(f.currentBranch(), "feature");
    }
}

TEST(CleanupRunGitSettings, AnUntrackedNameThatDiffersOnlyInCaseFromATrackedOneIsWorkOnACaseSensitiveVolume)
{
    // A repository copied from a case-insensitive disk keeps git's belief that case does not count.
    CleanupRunFixture f;
    f.git(f.repository, {"config", "core.ignoreCase", "true"});
    const QByteArray lower = "not the README of the repository\n";
    f.write("readme.md", lower);
    ASSERT_FALSE(QFileInfo::exists(f.worktree + "/README.MD")) << "the volume of the temporary folder ignores case";

    for (const Worktree& inspected : inspectedBothWays(f)) {
        EXPECT_EQ(inspected.safety, WorktreeSafety::untrackedChanges);
        EXPECT_EQ(inspected.status.untrackedPaths, QStringList{"readme.md"});
    }
    const CleanupReceipt receipt = f.execute(f.plan());

    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryText(receipt);
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    const auto pushed = f.remoteBranch(branch);
    ASSERT_TRUE(pushed.has_value());
    EXPECT_EQ(f.git(f.remote, {"show", *pushed + ":readme.md"}), lower);
    EXPECT_EQ(f.git(f.remote, {"show", *pushed + ":README.md"}), "hello\n");
}

TEST(CleanupRunGitSettings, AWorkTreeSetToAnotherFolderIsNotTheWorktreeAndNothingChanges)
{
    struct Case {
        const char* name;
        std::function<void(const CleanupRunFixture&)> setElsewhere;
    };
    // The repository's main folder: clean, and at the worktree's commit.
    const QList<Case> cases{
        {"in the worktree's own configuration",
         [](const CleanupRunFixture& f) {
             f.git(f.repository, {"config", "extensions.worktreeConfig", "true"});
             f.git(f.worktree, {"config", "--worktree", "core.worktree", f.repository});
         }},
        // Git reads it there for every worktree once worktrees have settings of their own.
        {"in the repository's configuration",
         [](const CleanupRunFixture& f) {
             f.git(f.repository, {"config", "extensions.worktreeConfig", "true"});
             f.git(f.repository, {"config", "core.worktree", f.repository});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanupRunFixture f;
        f.write(".env", "TOKEN=secret\n");
        f.write("notes.txt", "untracked\n");
        c.setElsewhere(f);
        const QByteArray before = worktreeUserState(f);

        for (const Worktree& inspected : inspectedBothWays(f)) {
            EXPECT_EQ(inspected.safety, WorktreeSafety::inaccessible);
            EXPECT_TRUE(inspected.inspectionError.value_or("").contains("core.worktree"))
                << inspected.inspectionError.value_or("").toStdString();
        }
        const CleanupReceipt receipt = f.execute(f.plan());

        EXPECT_NE(receipt.outcome, CleanupOutcome::succeeded);
        EXPECT_TRUE(QString::fromStdString(summaryText(receipt)).contains("core.worktree")) << summaryText(receipt);
        EXPECT_EQ(worktreeUserState(f), before);
        EXPECT_EQ(f.vault->entries().size(), 0u);
        EXPECT_FALSE(f.remoteBranch(branch).has_value());
    }
}

} // namespace CleanupRunGitSettings
