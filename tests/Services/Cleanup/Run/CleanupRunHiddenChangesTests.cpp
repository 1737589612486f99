// Preserve-and-clean runs over a worktree whose index marks a tracked file skip-worktree or
// assume-unchanged: git status does not show the file's change, no commit holds it, and git's
// removal would delete it.
#include "Services/Cleanup/Run/CleanupPreflight.h"
#include "Services/Cleanup/Run/PreserveAndCleanRun.h"
#include "Services/Git/Index/HiddenIndexChanges.h"
#include "Support/ByteNamedFiles.h"
#include "Support/CleanupRunFixture.h"
#include "Support/RecoveryBranch.h"

#include <gtest/gtest.h>

namespace CleanupRunHiddenChanges {

using enum CleanupStage;

// What a user would see of the worktree with git, the index marks included, and every file's bytes.
struct MarkedWorktreeState {
    QByteArray git;
    QMap<QByteArray, QByteArray> files;

    static MarkedWorktreeState of(const CleanupRunFixture& f)
    {
        return {f.git(f.worktree, {"rev-parse", "--symbolic-full-name", "HEAD"}) + f.git(f.worktree, {"rev-parse", "HEAD"})
                    + f.git(f.worktree, {"ls-files", "-z", "--stage", "-v"})
                    + f.git(f.worktree, {"status", "--porcelain=v2", "-z", "--branch", "--untracked-files=all",
                                         "--ignored=matching"})
                    + f.git(f.worktree, {"stash", "list", "--format=%H %gs"}),
                ByteNamedFiles::beneath(f.worktree)};
    }
    bool operator==(const MarkedWorktreeState&) const = default;
};

// A tracked "settings.conf" committed on the worktree's branch and marked with `mark`.
void commitMarkedSettings(CleanupRunFixture& f, const QString& mark)
{
    f.sandbox.commitFile(f.worktree, "settings.conf", "port=8080\n", "settings");
    f.git(f.worktree, {"update-index", mark, "--", "settings.conf"});
}

TEST(CleanupRunHiddenChanges, ItsOwnPreflightRefusesAndNothingChanges)
{
    for (const QString& mark : {QStringLiteral("--skip-worktree"), QStringLiteral("--assume-unchanged")}) {
        for (const bool visibleWork : {false, true}) {
            SCOPED_TRACE((mark + (visibleWork ? " beside visible work" : " alone")).toStdString());
            CleanupRunFixture f;
            commitMarkedSettings(f, mark);
            f.write("settings.conf", "port=9090, only here\n");
            if (visibleWork)
                f.writeWork();
            const CleanupPlan plan = f.plan();
            const MarkedWorktreeState before = MarkedWorktreeState::of(f);

            const CleanupReceipt receipt = f.execute(plan);

            EXPECT_EQ(f.stages(), QList<CleanupStage>{preflight});
            EXPECT_EQ(receipt.errorSummary.text(), CleanupPreflight::hiddenChangesText({"settings.conf"}));
            EXPECT_FALSE(receipt.removalSucceeded);
            EXPECT_TRUE(f.receipts->all().empty());
            EXPECT_EQ(f.remoteBranch(branch), std::nullopt);
            EXPECT_TRUE(MarkedWorktreeState::of(f) == before);
        }
    }
}

// Marked and unchanged at the review; changed while the run pushed, so only the last look before
// the removal can see it.
TEST(CleanupRunHiddenChanges, AChangeMadeWhileItPushesStopsTheRemoval)
{
    CleanupRunFixture f;
    commitMarkedSettings(f, "--assume-unchanged");
    f.writeWork();
    const CleanupPlan plan = f.plan();
    MarkedWorktreeState expected = MarkedWorktreeState::of(f);
    ASSERT_TRUE(expected.files.contains("settings.conf"));
    expected.files["settings.conf"] = "port=9090, written during the push\n";
    f.onProgress = [&f](const CleanupProgress& progress) {
        if (progress.stage == pushing)
            f.write("settings.conf", "port=9090, written during the push\n");
    };

    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(receipt.errorSummary.text(),
              Failure(TallowmereError::worktreeActive(f.worktree, HiddenIndexChanges::described({"settings.conf"}))).description()
                  + " " + PreserveAndCleanRun::leftAsItWasText);
    EXPECT_EQ(f.stages().constLast(), failed);
    EXPECT_FALSE(f.stages().contains(verifyingDeletion));
    EXPECT_FALSE(receipt.removalSucceeded);
    EXPECT_TRUE(MarkedWorktreeState::of(f) == expected);
    EXPECT_TRUE(f.workIsInWorktree());
}

} // namespace CleanupRunHiddenChanges
