#pragma once

#include "ApplicationModel/Lists/CleanupReceiptListModel.h"
#include "ApplicationModel/Lists/RecoveryVaultEntryListModel.h"
#include "ApplicationModel/ModelServices.h"
#include "Models/CleanupReceipt.h"
#include "Models/RecoveryVaultEntry.h"
#include "Models/Worktree.h"
#include "Services/Cleanup/CleanupPlan.h"
#include "Services/Cleanup/CleanupProgress.h"
#include "Services/Cleanup/PlanDefaults.h"
#include "Services/Cleanup/Run/CleanupPreflightReport.h"
#include "Services/GitHub/GitHubIntegrationStatus.h"
#include "Services/Notifications/NotificationRequestPayload.h"

#include <QFuture>
#include <QObject>

#include <functional>
#include <optional>
#include <set>
#include <stop_token>

// The cleanup area of the model: the receipts and the Recovery Vault's entries, the stage of the
// running preserve-and-clean and the receipt of the last one. Runs go to the cleanup pool, so a
// run that takes minutes never holds up a scan. Lives on the GUI thread.
class CleanupModel final : public QObject {
    Q_OBJECT

public:
    // What a run needs of the rest of the model.
    struct Hooks {
        std::function<GitHubIntegrationStatus()> githubStatus;
        std::function<std::optional<QString>()> gitStatus;
        // Reads storage again and lists the worktrees again, then sizes afresh what held the
        // touched paths (the worktree and its repository's main folder, whose Git storage the
        // run changed).
        std::function<QFuture<void>(const QStringList& touchedPaths)> refreshAfterRun;
        std::function<QFuture<std::optional<QString>>(const NotificationRequestPayload&)> deliver;
    };

    CleanupModel(ModelServices& services, Hooks hooks, QObject* parent = nullptr);

    CleanupReceiptListModel* receiptList() const { return m_receipts; }
    RecoveryVaultEntryListModel* vaultList() const { return m_vaultEntries; }
    const QList<CleanupReceipt>& receipts() const { return m_receipts->rows(); }
    const QList<RecoveryVaultEntry>& vaultEntries() const { return m_vaultEntries->rows(); }
    const std::optional<CleanupProgress>& activeCleanup() const { return m_activeCleanup; }
    const std::optional<CleanupReceipt>& lastReceipt() const { return m_lastReceipt; }

    void setReceipts(const QList<CleanupReceipt>& value);
    void setVaultEntries(const QList<RecoveryVaultEntry>& value);
    void setActiveCleanup(const std::optional<CleanupProgress>& value);
    void setLastReceipt(const std::optional<CleanupReceipt>& value);

    // The default plan under the settings as they are now.
    CleanupPlan makePlan(const Worktree& worktree) const;
    // The review's preflight on the service pool (`CleanupCoordinator::reviewPreflight`), of the plan
    // made under the settings as they are now. `waitingFor` is told on this thread which remote the
    // preflight waits on and what it asks; `stop` ends the wait, with nothing changed.
    QFuture<CleanupPreflightReport> preflight(const Worktree& worktree,
                                              std::function<void(const QString&)> waitingFor = {},
                                              std::stop_token stop = {});
    // Runs the preserve-and-clean on the cleanup pool; nothing without git.
    QFuture<std::optional<CleanupReceipt>> execute(const CleanupPlan& plan);
    // Once per process, when git is there and this instance may: makes the receipts of the runs an
    // earlier process left cut short and puts their worktrees back (on the cleanup pool). A quit
    // asked for meanwhile waits for it.
    QFuture<void> recoverInterruptedRuns();
    QFuture<void> removeVaultEntry(const RecoveryVaultEntry& entry);
    // Reports the outcome with `vaultRestoreFinished` too, once the copy is written or has failed.
    QFuture<Result<RestoredCopy>> restoreVaultEntry(const RecoveryVaultEntry& entry, const QString& to);

    bool isQuitPending() const { return m_isQuitPending; }
    // Quits at once, or once the running cleanup has ended and its receipt and notification are
    // out: a run killed half-way could leave a push or a worktree removal unfinished.
    void requestQuit();

signals:
    void receiptsChanged();
    void vaultEntriesChanged();
    void activeCleanupChanged();
    void lastReceiptChanged();
    void isQuitPendingChanged();
    void readyToQuit();
    // `error` is empty when the copy was written; `restored` then says what was made where.
    void vaultRestoreFinished(const QString& entryID, const QString& error, const QString& restored);

private:
    void quitIfIdle();
    // The settings' defaults for a plan made now.
    PlanDefaults planDefaults() const;

    ModelServices& m_services;
    Hooks m_hooks;
    // The runs whose `execute` has not returned: progress of any other run is dropped.
    std::set<quint64> m_openRuns;
    quint64 m_nextRun = 0;
    // The runs not yet settled: receipts reloaded and the notification handed to the desktop. The
    // program quits only once none is left, so nothing of a finished run is lost with it.
    int m_unsettledRuns = 0;
    bool m_isQuitPending = false;
    bool m_recoveryStarted = false;
    CleanupReceiptListModel* m_receipts;
    RecoveryVaultEntryListModel* m_vaultEntries;
    std::optional<CleanupProgress> m_activeCleanup;
    std::optional<CleanupReceipt> m_lastReceipt;
};
