// Cleanup run: the engine's entry: preflights, runs one per repository, recovery of cut-short runs.
#pragma once

#include "Models/CleanupReceipt.h"
#include "Models/Worktree.h"
#include "Services/Cleanup/ActiveRepositories.h"
#include "Services/Cleanup/CleanupPlan.h"
#include "Services/Cleanup/CleanupProgress.h"
#include "Services/Cleanup/CleanupReceiptStore.h"
#include "Services/Cleanup/Interrupted/CleanupRunRecordStore.h"
#include "Services/Cleanup/PlanDefaults.h"
#include "Services/Cleanup/RemovalChecks/PreRemovalCheck.h"
#include "Services/Cleanup/Run/CleanupGitSteps.h"
#include "Services/Cleanup/Run/CleanupPreflight.h"
#include "Services/Cleanup/Run/CleanupPreflightReport.h"
#include "Services/Cleanup/Run/DraftPullRequestOpener.h"
#include "Services/Git/GitCommandRunner.h"
#include "Services/Git/Inspection/WorktreeInspecting.h"
#include "Services/GitHub/GitHubServicing.h"
#include "Services/RecoveryVault/RecoveryVaultServicing.h"
#include "Shared/Foundation/Clock.h"

#include <functional>
#include <memory>

// Carries out preserve-and-clean runs and the preflight that decides whether one may start.
//
// Owns nothing but its services and a reference to the set of repositories with a run in
// progress, which it shares with every other coordinator of the process. Its services are fixed
// at construction, so every call is safe from any thread; calls block. A preflight runs beside
// anything else, including a run of the same repository; runs of different repositories overlap,
// runs of one repository never do.
class CleanupCoordinator {
public:
    // Called with each stage as the run reaches it, on the run's thread: must return at once.
    using ProgressHandler = std::function<void(const CleanupProgress&)>;

    CleanupCoordinator(GitCommandRunner git, std::shared_ptr<GitHubServicing> github,
                       std::shared_ptr<RecoveryVaultServicing> vault, std::shared_ptr<CleanupReceiptStore> receipts,
                       std::shared_ptr<WorktreeInspecting> inspector,
                       std::shared_ptr<ActiveRepositories> activeRepositories = ActiveRepositories::shared(),
                       std::shared_ptr<Clock> clock = SystemClock::shared(),
                       std::shared_ptr<CleanupRunRecordStore> runRecords = nullptr,
                       Seconds pushLimit = CleanupGitSteps::standardPushLimit);

    // Whether `worktree` may be cleaned now, from Git's current facts. `requiresRemote` (the plan
    // has work to push) adds the remote and base-branch checks. Never fails: every problem becomes
    // the report's one failure text. `asking`: the words said while a remote is waited on, and a
    // stop that ends the wait.
    CleanupPreflightReport preflight(const Worktree& worktree, bool requiresRemote,
                                     const CleanupPreflight::Asking& asking = {}) const;

    // The review's preflight of `worktree`: the files its status could not compare, or found changed
    // on disk only, under the repository's own filters are read first as the cleanup's `git add`
    // reads them (`ReadThroughFilters::asGitAddReads`; the report's `statusThroughFilters` where that
    // changed the status), then the preflight of the plan `defaults` make of the worktree so read
    // (which also tells `asking` whether a draft opens and the recovery branch's name). Never fails:
    // a read git could not do is the report's one failure text.
    CleanupPreflightReport reviewPreflight(const Worktree& worktree, const PlanDefaults& defaults,
                                           CleanupPreflight::Asking asking = {}) const;

    // Preserves the plan's work and removes its worktree, stage by stage, stopping at the first
    // failure with the worktree and its files in place. Never fails: every ending is a receipt.
    // A run refused because the repository has a run in progress, and a run stopped by its own
    // preflight, changed nothing and store no receipt; every other run stores its receipt.
    CleanupReceipt execute(const CleanupPlan& plan, const ProgressHandler& progress) const;

    // Makes a receipt of every run that the end of an earlier process cut short, and puts back
    // each worktree that still stands where its run left it (CleanupRunRecovery). For the one
    // instance of the program at its start, before any run of its own. Nothing without run records.
    std::vector<CleanupReceipt> recoverInterruptedRuns() const;

    const std::shared_ptr<ActiveRepositories>& activeRepositories() const { return m_activeRepositories; }

private:
    const GitCommandRunner m_git;
    const std::shared_ptr<GitHubServicing> m_github;
    const std::shared_ptr<RecoveryVaultServicing> m_vault;
    const std::shared_ptr<CleanupReceiptStore> m_receipts;
    const std::shared_ptr<WorktreeInspecting> m_inspector;
    const std::shared_ptr<ActiveRepositories> m_activeRepositories;
    const std::shared_ptr<Clock> m_clock;
    const std::shared_ptr<CleanupRunRecordStore> m_runRecords;
    // How long a run's push may take.
    const Seconds m_pushLimit;
    const CleanupPreflight m_preflight;
    const PreRemovalCheck m_preRemovalCheck;
    const DraftPullRequestOpener m_pullRequests;
};
