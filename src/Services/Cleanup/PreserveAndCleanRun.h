#pragma once

#include "Models/CleanupReceipt.h"
#include "Models/PullRequestInfo.h"
#include "Services/Cleanup/CleanupGitSteps.h"
#include "Services/Cleanup/CleanupPlan.h"
#include "Services/Cleanup/CleanupPreflight.h"
#include "Services/Cleanup/CleanupProgress.h"
#include "Services/Cleanup/CleanupReceiptStore.h"
#include "Services/Cleanup/CleanupRunJournal.h"
#include "Services/Cleanup/DraftPullRequestOpener.h"
#include "Services/Cleanup/IndexSnapshot.h"
#include "Services/Cleanup/PreRemovalCheck.h"
#include "Services/Cleanup/RecoveryVaultServicing.h"
#include "Services/Git/GitCommandRunner.h"
#include "Shared/Foundation/Clock.h"

#include <QStringList>

#include <functional>
#include <optional>

// One preserve-and-clean of one worktree, from its own preflight to its receipt, run while the
// caller holds the repository's claim.
//
// The stages run in a fixed order and the first failure ends the run. Nothing is removed unless
// every earlier stage succeeded, and what was done before a failure stays, with one exception: a
// run that stops after putting the worktree on the recovery branch and before committing there
// takes the worktree back to its own branch, its index as it was, and deletes the empty recovery
// branch, so a later review sees the worktree as the user left it. A failed run leaves the
// worktree with all its files, and the receipt says how far it got. Before its first change the
// run writes a record of itself (CleanupRunJournal), kept up to date as it goes and dropped once
// its receipt is stored, so that a run cut short by the end of the program is found at the next
// start. Used for one run only.
class PreserveAndCleanRun {
public:
    using ProgressHandler = std::function<void(const CleanupProgress&)>;

    // The coordinator's services; all outlive the run.
    struct Services {
        const GitCommandRunner& git;
        const CleanupPreflight& preflight;
        const CleanupGitSteps& steps;
        const PreRemovalCheck& preRemovalCheck;
        const DraftPullRequestOpener& pullRequests;
        RecoveryVaultServicing* vault;
        CleanupReceiptStore* receipts;
        const Clock& clock;
        // Absent: the run keeps no record of itself.
        CleanupRunRecordStore* runRecords = nullptr;
    };

    PreserveAndCleanRun(Services services, const CleanupPlan& plan, ProgressHandler progress);

    // Runs every stage and returns the receipt. The receipt of a run stopped by its preflight is
    // not stored; every other receipt is.
    CleanupReceipt run();

    // The receipt of a run refused because a run of the same repository is in progress.
    static CleanupReceipt refusal(const CleanupPlan& plan, const Clock& clock);

    // The stop of a run whose worktree gained work since the plan was made, when the plan
    // preserves nothing: removing it would lose that work.
    static inline const QString unpreservedWorkText = QStringLiteral(
        "The worktree now holds work that this cleanup would not preserve. Review it again before cleaning.");
    // Added to the summary of a run that stopped before its commit and put the worktree back.
    static inline const QString leftAsItWasText = QStringLiteral("The worktree was left as it was.");

private:
    // How a run that got past its preflight ended.
    enum class Ending { completed, failed, removedButRemoteUnverified };

    // Preservation, archive, re-check, removal and its check; fails with the first error.
    Result<void> preserveArchiveAndRemove(const CleanupPreflightReport& report);
    Result<void> preserve(const CleanupPreflightReport& report);
    // Stages and commits the reviewed files, keeping the index as it was in `snapshot` first.
    Result<void> stageAndCommit(const QStringList& paths, std::optional<IndexSnapshot>& snapshot);
    // Takes the worktree back from the recovery branch after `failure`, and returns `failure`.
    Result<void> returnToStart(const Failure& failure, bool branchExisted, const std::optional<IndexSnapshot>& snapshot);

    CleanupReceipt finish(Ending ending, const std::optional<QString>& errorSummary);
    CleanupReceipt receipt(CleanupStage finalStage, CleanupOutcome outcome, const std::optional<QString>& errorSummary) const;
    void report(CleanupStage stage, const std::optional<QString>& detail = std::nullopt);

    Services m_services;
    const CleanupPlan& m_plan;
    ProgressHandler m_progress;
    CleanupRunJournal m_journal;

    // How far the run got.
    std::optional<QString> m_recoveryBranch;
    std::optional<QString> m_preservedCommit;
    std::optional<PullRequestInfo> m_pullRequest;
    QStringList m_vaultPaths;
    bool m_removalVerified = false;
    // What became of the worktree after a failure, when the error alone would not say.
    std::optional<QString> m_worktreeNote;
    // The worktree folder measured just before its removal, for a plan that carried no size.
    std::optional<qint64> m_measuredBytes;
};
