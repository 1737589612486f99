#pragma once

#include "Models/CleanupReceipt.h"
#include "Models/PullRequestInfo.h"
#include "Services/Cleanup/CleanupGitSteps.h"
#include "Services/Cleanup/CleanupPlan.h"
#include "Services/Cleanup/CleanupPreflight.h"
#include "Services/Cleanup/CleanupProgress.h"
#include "Services/Cleanup/CleanupReceiptStore.h"
#include "Services/Cleanup/DraftPullRequestOpener.h"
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
// every earlier stage succeeded, and nothing done before a failure is undone: a failed run leaves
// the worktree where it was, with all its files, and the receipt says how far it got. Used for
// one run only.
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

private:
    // How a run that got past its preflight ended.
    enum class Ending { completed, failed, removedButRemoteUnverified };

    // Preservation, archive, re-check, removal and its check; fails with the first error.
    Result<void> preserveArchiveAndRemove(const CleanupPreflightReport& report);
    Result<void> preserve(const CleanupPreflightReport& report);

    CleanupReceipt finish(Ending ending, const std::optional<QString>& errorSummary);
    CleanupReceipt receipt(CleanupStage finalStage, CleanupOutcome outcome, const std::optional<QString>& errorSummary) const;
    void report(CleanupStage stage, const std::optional<QString>& detail = std::nullopt) const;

    Services m_services;
    const CleanupPlan& m_plan;
    ProgressHandler m_progress;

    // How far the run got.
    std::optional<QString> m_recoveryBranch;
    std::optional<QString> m_preservedCommit;
    std::optional<PullRequestInfo> m_pullRequest;
    QStringList m_vaultPaths;
    bool m_removalVerified = false;
};
