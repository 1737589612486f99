#include "Services/Cleanup/Run/CleanupCoordinator.h"
#include "Support/CleanupRunFixture.h"
#include "Support/RecoveryBranch.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

// Where the recovery branch goes: the remote the user's own push of the branch reaches, named to
// git as a name whatever it reads like.
namespace CleanupRunPushRemote {

std::string summaryOf(const CleanupReceipt& receipt)
{
    return receipt.errorSummary.text().value_or("").toStdString();
}

bool anythingNamedPwned(const CleanupRunFixture& f)
{
    return QDirIterator(f.sandbox.path(), {"PWNED*"}, QDir::AllEntries | QDir::Hidden, QDirIterator::Subdirectories)
        .hasNext();
}

// A remote's name comes from the repository: one that reads as an option of ls-remote and push
// ("--exec" names the program git starts on the other side) is still only a name, from the
// preflight's question to the remote check after the removal.
TEST(CleanupRunPushRemote, ARemoteNamedLikeAnOptionRunsNothingAndReceivesTheWork)
{
    CleanupRunFixture f;
    const QString remoteName = "--exec=touch PWNED;:";
    f.git(f.repository, {"config", "remote." + remoteName + ".url", f.remote});
    f.writeWork();
    CleanupPlan plan = f.plan();
    plan.remoteName = remoteName;
    plan.worktree.tracking.remoteName = remoteName;

    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
    EXPECT_FALSE(anythingNamedPwned(f));
    ASSERT_TRUE(receipt.preservedCommitSHA.has_value());
    EXPECT_EQ(f.remoteBranch(branch), receipt.preservedCommitSHA);
    EXPECT_TRUE(f.workIsInCommit(*receipt.preservedCommitSHA));
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    EXPECT_TRUE(f.progress().contains(CleanupProgress{CleanupStage::pushing, remoteName}));
}

} // namespace CleanupRunPushRemote
