/*
 * Checks how CleanupPlan::makeDefault turns a worktree's changed paths, ignored entries, remotes
 * and tracking facts, together with PlanDefaults, into a plan. It also checks how
 * requiresPreservation judges a plan from its worktree facts, and that
 * CleanupPreflightReport::failed builds a one-failure report. The defaults() helper fixes the
 * clock and the vault size limit so that branch names and archive choices come out the same on
 * every run. The worktreeWithSensitiveFiles helper supplies entries on both sides of that limit.
 */
#include "Services/Cleanup/CleanupPlan.h"
#include "Services/Cleanup/Run/CleanupPreflightReport.h"
#include "Support/IgnoredEntries.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

PlanDefaults defaults()
{
    PlanDefaults settings;
    // This fixed UTC moment becomes the branch suffix 20260504-030201 expected below.
    settings.now = QDateTime(QDate(2026, 5, 4), QTime(3, 2, 1), QTimeZone::utc());
    // With a limit of 100, ".env" at 100 bytes is archived and "id_rsa" at 101 is not.
    settings.maxVaultFileBytes = 100;
    return settings;
}

Worktree worktreeWithSensitiveFiles()
{
    Worktree worktree;
    worktree.path = "/repo/wt";
    worktree.repositoryName = "My Repo";
    worktree.status.changedPaths = {"a", "b"};
    worktree.status.untrackedPaths = {"c"};
    // Only the sensitive entries are excluded, in this order; node_modules (rebuildable) and
    // notes.txt (unknown) are neither excluded nor archived, and ".npmrc" at 0 bytes is archived.
    worktree.ignoredEntries = {
        ignoredEntry(".env", IgnoredEntryClass::sensitive, 100),
        ignoredEntry("node_modules", IgnoredEntryClass::rebuildable, 5),
        ignoredEntry("id_rsa", IgnoredEntryClass::sensitive, 101),
        ignoredEntry(".secrets", IgnoredEntryClass::sensitive, 1, true),
        ignoredEntry("notes.txt", IgnoredEntryClass::unknown, 1),
        ignoredEntry(".npmrc", IgnoredEntryClass::sensitive, 0),
    };
    return worktree;
}

TEST(CleanupPlan, DefaultPlanFollowsTheWorktreeAndSettings)
{
    const auto plan = CleanupPlan::makeDefault(worktreeWithSensitiveFiles(), defaults());
    EXPECT_EQ(plan.trackedPathsToCommit, QStringList({"a", "b"}));
    EXPECT_EQ(plan.untrackedPathsToCommit, QStringList({"c"}));
    // pathsToCommit gives the tracked paths first, then the untracked ones.
    EXPECT_EQ(plan.pathsToCommit(), QStringList({"a", "b", "c"}));
    QStringList excluded, archived;
    for (const auto& entry : plan.excludedSensitiveFiles)
        excluded << entry.name;
    for (const auto& entry : plan.filesToArchive)
        archived << entry.name;
    EXPECT_EQ(excluded, QStringList({".env", "id_rsa", ".secrets", ".npmrc"}));
    // Exactly the limit is archived, one byte more is not; a folder is, whatever its size (the
    // vault judges its files one by one).
    EXPECT_EQ(archived, QStringList({".env", ".secrets", ".npmrc"}));
    EXPECT_EQ(plan.commitMessage, "chore(tallowmere): preserve worktree before cleanup");
    // The space in "My Repo" turns into a hyphen in the branch name.
    EXPECT_EQ(plan.recoveryBranch, "tallowmere/recovery/My-Repo/20260504-030201");
    EXPECT_TRUE(plan.createPullRequest);
    EXPECT_EQ(plan.retentionDays, 90);

    auto noArchive = defaults();
    noArchive.preserveSmallLocalFiles = false;
    // With preserveSmallLocalFiles off, nothing is archived, but all four sensitive entries are
    // still excluded.
    const auto withoutArchive = CleanupPlan::makeDefault(worktreeWithSensitiveFiles(), noArchive);
    EXPECT_TRUE(withoutArchive.filesToArchive.isEmpty());
    EXPECT_EQ(withoutArchive.excludedSensitiveFiles.size(), 4);
}

TEST(CleanupPlan, RemoteIsWhereTheBranchIsPushedElseTheOnlyOneElseOrigin)
{
    Worktree worktree;
    // The order matters below: removeAt(1) drops origin, and the later removeAt(0) drops upstream,
    // which leaves only fork.
    worktree.remotes = {GitRemote{"upstream", "u2", "u2"}, GitRemote{"origin", "u1", "u1"}, GitRemote{"fork", "u3", "u3"}};
    worktree.tracking.remoteName = QString("upstream");
    worktree.tracking.pushRemoteName = QString("fork");
    worktree.tracking.defaultBranch = QString("main");
    auto plan = CleanupPlan::makeDefault(worktree, defaults());
    // A named push remote wins over the tracking remote.
    EXPECT_EQ(plan.remoteName, QString("fork"));
    // The base is still the one of the remote the facts refer to.
    EXPECT_EQ(plan.baseBranch, QString("main"));

    // Where no setting names one, a plain push goes to origin, whichever remote the facts refer to.
    worktree.tracking.pushRemoteName.reset();
    EXPECT_EQ(CleanupPlan::makeDefault(worktree, defaults()).remoteName, QString("origin"));
    // Several remotes and none called origin: a plain push has no destination, and neither has the run.
    worktree.remotes.removeAt(1);
    EXPECT_EQ(CleanupPlan::makeDefault(worktree, defaults()).remoteName, std::nullopt);
    worktree.remotes.removeAt(0);
    // With a single remote left, it is chosen even though no setting names it.
    EXPECT_EQ(CleanupPlan::makeDefault(worktree, defaults()).remoteName, QString("fork"));
    worktree.remotes.clear();
    // With no remotes at all, the plan names no remote.
    EXPECT_EQ(CleanupPlan::makeDefault(worktree, defaults()).remoteName, std::nullopt);
}

TEST(CleanupPlan, RequiresPreservationRules)
{
    struct Case {
        const char* name;
        std::function<void(CleanupPlan&)> change;
        bool expected;
    };
    // Each case changes one fact of a default-constructed plan. Local changes, commits ahead, a
    // detached HEAD held on no remote, unpushed commits, or unique commits held on no remote each
    // force preservation; being behind alone does not.
    const std::vector<Case> cases{
        {"clean", [](CleanupPlan&) {}, false},
        {"tracked change", [](CleanupPlan& p) { p.trackedPathsToCommit = {"a"}; }, true},
        {"untracked file", [](CleanupPlan& p) { p.untrackedPathsToCommit = {"b"}; }, true},
        {"ahead", [](CleanupPlan& p) { p.worktree.tracking.ahead = 1; }, true},
        {"detached, on a remote", [](CleanupPlan& p) {
             p.worktree.isDetached = true;
             p.worktree.tracking.headIsRemotelyPreserved = true;
         }, false},
        {"detached, on no remote", [](CleanupPlan& p) { p.worktree.isDetached = true; }, true},
        {"unique commits unknown", [](CleanupPlan& p) { p.worktree.tracking.uniqueCommitCount.reset(); }, false},
        // No base to count against (the remote's default branch is not known here).
        {"commit on no remote, unique commits unknown", [](CleanupPlan& p) {
             p.worktree.tracking.uniqueCommitCount.reset();
             p.worktree.tracking.unpushedCommitCount = 1;
         }, true},
        {"commit on no remote, none the base lacks", [](CleanupPlan& p) {
             p.worktree.tracking.uniqueCommitCount = 0;
             p.worktree.tracking.unpushedCommitCount = 2;
         }, true},
        {"unique commit not on a remote", [](CleanupPlan& p) { p.worktree.tracking.uniqueCommitCount = 1; }, true},
        {"unique commit on a remote", [](CleanupPlan& p) {
             p.worktree.tracking.uniqueCommitCount = 3;
             p.worktree.tracking.headIsRemotelyPreserved = true;
         }, false},
        {"behind only", [](CleanupPlan& p) { p.worktree.tracking.behind = 4; }, false},
    };
    for (const auto& c : cases) {
        CleanupPlan plan;
        c.change(plan);
        // The case name goes into the failure message, so a failing row can be identified.
        EXPECT_EQ(plan.requiresPreservation(), c.expected) << c.name;
    }
}

TEST(CleanupPreflightReport, FailedCarriesOneFailureAndNothingElse)
{
    CleanupPreflightReport expected;
    expected.failures = {"x"};
    // failed("x") equals a report whose only set field is failures, so every other field keeps its
    // default.
    EXPECT_EQ(CleanupPreflightReport::failed("x"), expected);
    EXPECT_FALSE(CleanupPreflightReport::failed("x").passed);
}

} // namespace
