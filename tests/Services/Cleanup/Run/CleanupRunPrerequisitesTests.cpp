// Worktrees a run that preserves could not put back exactly should it stop: refused by the
// preflight before anything changes, with words (and, where there is one, a command that works)
// for what would let the cleanup go ahead.
#include "Services/Cleanup/Run/PreservationPrerequisites.h"
#include "Services/Cleanup/Run/CleanupPreflight.h"
#include "Support/CleanupRunFixture.h"
#include "Support/RecoveryBranch.h"
#include "Support/WorktreeUserState.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

namespace CleanupRunPrerequisites {

using enum CleanupStage;

// A split index whose shared part git deletes as soon as it writes another.
void splitIndex(CleanupRunFixture& f)
{
    addHandStagedWork(f);
    f.git(f.worktree, {"config", "splitIndex.sharedIndexExpire", "now"});
    f.git(f.worktree, {"update-index", "--split-index"});
}

struct RefusedWorktree {
    const char* name;
    std::function<void(CleanupRunFixture&)> prepare;
    std::function<QString(const CleanupRunFixture&)> refusal;
};

void PrintTo(const RefusedWorktree& value, std::ostream* out)
{
    *out << value.name;
}

const RefusedWorktree refusedWorktrees[] = {
    {"SplitIndexThatGitMayDelete", splitIndex,
     [](const CleanupRunFixture& f) { return PreservationPrerequisites::splitIndexText(f.worktree); }},
};

class WorktreeThatCouldNotBePutBack : public ::testing::TestWithParam<RefusedWorktree> {};

TEST_P(WorktreeThatCouldNotBePutBack, IsRefusedBeforeAnythingChanges)
{
    const RefusedWorktree& refused = GetParam();
    CleanupRunFixture f;
    refused.prepare(f);
    const QByteArray before = worktreeUserState(f);
    const QByteArray refs = f.git(f.repository, {"for-each-ref"});
    const CleanupPlan plan = f.plan();
    ASSERT_TRUE(plan.requiresPreservation());

    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(receipt.outcome, CleanupOutcome::failed);
    EXPECT_EQ(receipt.errorSummary.text(), refused.refusal(f));
    EXPECT_EQ(f.stages(), QList<CleanupStage>{preflight});
    EXPECT_TRUE(f.receipts->all().empty());
    EXPECT_EQ(worktreeUserState(f), before);
    EXPECT_EQ(f.git(f.repository, {"for-each-ref"}), refs);
    EXPECT_FALSE(f.remoteBranch(branch).has_value());
    EXPECT_EQ(f.coordinator->preflight(plan.worktree, true).failures.value(0), refused.refusal(f));
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, WorktreeThatCouldNotBePutBack, ::testing::ValuesIn(refusedWorktrees),
                         [](const auto& info) { return std::string(info.param.name); });

// A split index that git makes again at each write while a setting asks for it.
void splitIndexBySetting(CleanupRunFixture& f, const QStringList& scope)
{
    addHandStagedWork(f);
    if (scope.contains("--worktree"))
        f.git(f.worktree, {"config", "extensions.worktreeConfig", "true"});
    f.git(f.worktree, QStringList{"config"} + scope + QStringList{"core.splitIndex", "true"});
    f.git(f.worktree, {"update-index", "--force-write-index"});
}

struct SplitIndex {
    const char* name;
    std::function<void(CleanupRunFixture&)> prepare;
};

void PrintTo(const SplitIndex& value, std::ostream* out)
{
    *out << value.name;
}

const SplitIndex splitIndexes[] = {
    {"SplitByHand", splitIndex},
    {"SplitByTheRepositorysSetting", [](CleanupRunFixture& f) { splitIndexBySetting(f, {}); }},
    {"SplitByTheWorktreesSetting", [](CleanupRunFixture& f) { splitIndexBySetting(f, {"--worktree"}); }},
};

class SplitIndexAdvice : public ::testing::TestWithParam<SplitIndex> {};

// The command the refusal of a split index names joins the index into one file for good (git's
// next write of it included) and changes nothing else; the cleanup may then go ahead.
TEST_P(SplitIndexAdvice, TheAdvisedCommandLetsTheCleanupGoAhead)
{
    CleanupRunFixture f;
    GetParam().prepare(f);
    ASSERT_FALSE(f.git(f.worktree, {"rev-parse", "--shared-index-path"}).trimmed().isEmpty());
    const QByteArray before = worktreeUserState(f);
    const QString summary = f.execute(f.plan()).errorSummary.text().value_or("");
    const QString marker = "first run: ";
    ASSERT_TRUE(summary.contains(marker)) << summary.toStdString();
    const QString command = summary.mid(summary.indexOf(marker) + marker.size());
    ASSERT_TRUE(command.startsWith("git -C ")) << command.toStdString();

    QProcess shell;
    shell.start("/bin/sh", {"-c", GitSandbox::gitPath() + command.mid(3)});
    ASSERT_TRUE(shell.waitForFinished(60'000));
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();

    EXPECT_TRUE(f.git(f.worktree, {"rev-parse", "--shared-index-path"}).isEmpty());
    EXPECT_EQ(worktreeUserState(f), before);
    // As the user's next command that writes the index would.
    f.git(f.worktree, {"update-index", "--force-write-index"});
    EXPECT_TRUE(f.git(f.worktree, {"rev-parse", "--shared-index-path"}).isEmpty());
    const CleanupPreflightReport report = f.coordinator->preflight(f.plan().worktree, true);
    EXPECT_TRUE(report.passed) << report.failures.join(" / ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(CleanupRunPrerequisites, SplitIndexAdvice, ::testing::ValuesIn(splitIndexes),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace CleanupRunPrerequisites
