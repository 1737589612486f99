// Cleanup run: one preserve-and-clean of one worktree, stage by stage from preflight to receipt.
#pragma once

#include "Models/CleanupReceipt.h"
#include "Models/PullRequestInfo.h"
#include "Services/Cleanup/CleanupPlan.h"
#include "Services/Cleanup/CleanupProgress.h"
#include "Services/Cleanup/CleanupReceiptStore.h"
#include "Services/Cleanup/Interrupted/CleanupRunJournal.h"
#include "Services/Cleanup/PutBack/IndexSnapshot.h"
#include "Services/Cleanup/PutBack/PutBackNote.h"
#include "Services/Cleanup/PutBack/WorktreeFileStates.h"
#include "Services/Cleanup/PutBack/WorktreePutBack.h"
#include "Services/Cleanup/RemovalChecks/GainedWorkCheck.h"
#include "Services/Cleanup/RemovalChecks/PreRemovalCheck.h"
#include "Services/Cleanup/Run/CleanupGitSteps.h"
#include "Services/Cleanup/Run/CleanupPreflight.h"
#include "Services/Cleanup/Run/DraftPullRequestOpener.h"
#include "Services/Cleanup/Run/WorktreeRemoval.h"
#include "Services/Git/GitCommandRunner.h"
#include "Services/RecoveryVault/RecoveryVaultServicing.h"
#include "Shared/Foundation/Clock.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// One preserve-and-clean of one worktree, from its own preflight to its receipt, run while the
// caller holds the repository's claim.
//
// The stages run in a fixed order and the first failure ends the run. Nothing is removed unless
// every earlier stage succeeded. A run that ends with the worktree still in place, after it put the
// worktree on the recovery branch, puts it back (`WorktreePutBack`): the worktree's own branch (or
// detached commit), its files and its index as they were, a commit of the run left on the recovery
// branch and anything pushed left on the remote. A recovery branch the run made and that holds
// nothing of it is deleted again. Where the worktree cannot be put back, the summary says where it
// stands and the command that returns it, or, where no command would, where its work is. Before its first change the run writes a record of
// itself (CleanupRunJournal), kept up to date as it goes and dropped once its receipt is stored,
// so that a run cut short by the end of the program is found at the next start. Used for one run
// only.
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
    // Its removal writes to its journal.
    PreserveAndCleanRun(const PreserveAndCleanRun&) = delete;
    PreserveAndCleanRun& operator=(const PreserveAndCleanRun&) = delete;

    // Runs every stage and returns the receipt. The receipt of a run stopped by its preflight is
    // not stored; every other receipt is.
    CleanupReceipt run();

    // The texts of the stages that keep them, under the names the run's callers know.
    static inline const QString& unpreservedWorkText = GainedWorkCheck::unpreservedWorkText;
    static inline const QString& untrackedLeftOutText = GainedWorkCheck::untrackedLeftOutText;
    static inline const QString& leftAsItWasText = PutBackNote::leftAsItWasText;
    static inline const QString& finishedAtNextStartText = PutBackNote::finishedAtNextStartText;

private:
    // How a run that got past its preflight ended.
    enum class Ending { completed, failed, removedButRemoteUnverified };

    // Preservation, archive, re-check, removal and its check; fails with the first error.
    Result<void> preserveArchiveAndRemove(const CleanupPreflightReport& report);
    Result<void> preserve(const CleanupPreflightReport& report);
    // What a commit of the run holds: the index as the user staged it, or the reviewed files.
    enum class Commit { stagedVersions, files };
    // Commits what is staged with `message`; the commit is then the preserved commit.
    Result<void> commit(const QString& message, Commit holding);
    // Takes the worktree back to where the run found it, and notes how that went (`PutBackNote`).
    void putWorktreeBack();

    CleanupReceipt finish(Ending ending, const std::optional<QString>& errorSummary);
    CleanupReceipt receipt(CleanupStage finalStage, CleanupOutcome outcome, const std::optional<QString>& errorSummary) const;
    void report(CleanupStage stage, const std::optional<QString>& detail = std::nullopt);

    Services m_services;
    // The confirmed plan, its recovery branch as the run's own preflight chose it.
    CleanupPlan m_plan;
    ProgressHandler m_progress;
    CleanupRunJournal m_journal;
    // The checks just before the removal, the removal and its check; what came of them.
    WorktreeRemoval m_removal;

    // Whether the run commits and pushes: the plan asks for it, or its preflight found that the
    // remote does not confirm the commit the plan counted on being there.
    bool m_preserves = false;
    // How far the run got.
    std::optional<IndexSnapshot> m_indexAtStart;
    // Where git keeps the versions the snapshot names, and whether the summary names it.
    std::optional<QString> m_keptVersionsRef;
    bool m_keptVersionsNamed = false;
    // The digest of the index entries the run's own steps left, once they are done.
    std::optional<QString> m_indexLeftDigest;
    std::optional<WorktreeFileStates> m_filesAtStart;
    bool m_recoveryBranchExisted = false;
    // The run may have moved the worktree off its start.
    bool m_leftStart = false;
    bool m_committed = false;
    bool m_pushed = false;
    std::optional<QString> m_recoveryBranch;
    std::optional<QString> m_preservedCommit;
    // The commit of the index as the user had staged it, made before the commit of the files.
    std::optional<QString> m_stagedCommit;
    std::optional<PullRequestInfo> m_pullRequest;
    // Why the draft pull request the plan asked for was not opened.
    std::optional<QString> m_pullRequestWithheld;
    QStringList m_vaultPaths;
    std::vector<RecoveryVaultEntry> m_vaultEntries;
    // The untracked files whose copies the Recovery Vault holds: removed with the worktree.
    QStringList m_keptUntracked;
    // The receipt's word on a remote copy checked against the last fetch only.
    std::optional<QString> m_remoteCopyNote;
    // What a push git did not finish in time left, in place of the error: where it stopped, whether
    // the recovery branch reached the remote.
    std::optional<QString> m_pushSummary;
    // What became of the worktree after a failure, when the error alone would not say.
    std::optional<QString> m_worktreeNote;
    // The put-back stopped for a moment's reason: the record stays for the next start to finish it.
    bool m_putBackLeftToFinish = false;
    // The ignored entries of the worktree as the run's own preflight found them.
    QList<IgnoredEntry> m_ignoredAtStart;
};
