/*
 * Keeps the cleanup area's state on the GUI thread and sends the slow work to pools: preflight and
 * vault work go to the service pool, runs and recovery to the cleanup pool, and each result comes
 * back through a continuation on this object. Each run gets a number from m_nextRun and stays open
 * until its receipt comes back; progress queued for a run that is no longer open is dropped. After
 * a run the receipts and vault are reread, the hooks refresh what the run touched, and the
 * notification goes out when enabled. Only then is the run settled, which is what requestQuit and
 * quitIfIdle wait on.
 */
#include "ApplicationModel/Areas/CleanupModel.h"

#include "ApplicationModel/Areas/CleanupNotification.h"
#include "ApplicationModel/ChangeTest.h"
#include "ApplicationModel/PoolTask.h"
#include "Persistence/SettingsStore.h"
#include "Shared/Foundation/StandardizedPath.h"
#include "Shared/Logging/Log.h"

#include <QPointer>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

// What the pool hands back after a run: both lists read afresh from their stores, to be set
// together on the GUI thread.
struct Reloaded {
    std::vector<CleanupReceipt> receipts;
    std::vector<RecoveryVaultEntry> vaultEntries;
};

// Copies a vector into a QList for the list models' setRows, in the same order.
template <class T> QList<T> listOf(const std::vector<T>& values)
{
    return QList<T>(values.begin(), values.end());
}

} // namespace

CleanupModel::CleanupModel(ModelServices& services, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_hooks(std::move(hooks))
    , m_receipts(new CleanupReceiptListModel(this))
    , m_vaultEntries(new RecoveryVaultEntryListModel(this))
{
    // Forwards each setRows of the list models, so listeners of this object's own signals hear
    // every change of rows.
    connect(m_receipts, &RowListModel::rowsChanged, this, &CleanupModel::receiptsChanged);
    connect(m_vaultEntries, &RowListModel::rowsChanged, this, &CleanupModel::vaultEntriesChanged);
}

void CleanupModel::setReceipts(const QList<CleanupReceipt>& value)
{
    m_receipts->setRows(value);
}

void CleanupModel::setVaultEntries(const QList<RecoveryVaultEntry>& value)
{
    m_vaultEntries->setRows(value);
}

void CleanupModel::setActiveCleanup(const std::optional<CleanupProgress>& value)
{
    assignIfChanged(m_activeCleanup, value, this, &CleanupModel::activeCleanupChanged);
}

void CleanupModel::setLastReceipt(const std::optional<CleanupReceipt>& value)
{
    assignIfChanged(m_lastReceipt, value, this, &CleanupModel::lastReceiptChanged);
}

CleanupPlan CleanupModel::makePlan(const Worktree& worktree) const
{
    return CleanupPlan::makeDefault(worktree, planDefaults());
}

PlanDefaults CleanupModel::planDefaults() const
{
    // Dereferenced without a check, so the settings must be set before any plan is made.
    const SettingsStore& settings = *m_services.settings;
    PlanDefaults defaults;
    defaults.recoveryBranchPrefix = settings.recoveryBranchPrefix();
    // Drafts are asked for only when the setting is on and the GitHub status lists at least one
    // authenticated host; with none, the setting is ignored for this plan.
    defaults.createDraftPullRequests = settings.createDraftPullRequests() && !m_hooks.githubStatus().authenticatedHosts.isEmpty();
    defaults.preserveSmallLocalFiles = settings.preserveSmallLocalFiles();
    defaults.maxVaultFileBytes = settings.recoveryVaultMaxFileBytes();
    // A hand-edited retention beyond an int is as long as the longest, never cut to its low bits.
    defaults.retentionDays = static_cast<int>(std::clamp<qint64>(settings.recoveryVaultRetentionDays(),
                                                                 std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    // The plan's now is read once, here, from the services' clock.
    defaults.now = m_services.clock->now();
    return defaults;
}

QFuture<CleanupPreflightReport> CleanupModel::preflight(const Worktree& worktree,
                                                       std::function<void(const QString&)> waitingFor,
                                                       std::stop_token stop)
{
    const std::shared_ptr<CleanupCoordinator> coordinator = m_services.coordinator;
    // Without a coordinator the report fails at once, with git's status text when the hook gives
    // one, else a fixed sentence.
    if (!coordinator)
        return QtFuture::makeReadyFuture(CleanupPreflightReport::failed(m_hooks.gitStatus().value_or(QStringLiteral("Git is unavailable."))));
    // The plan is made on the pool, of the worktree with its files under the repository's own
    // filters read through them.
    const PlanDefaults defaults = planDefaults();
    CleanupPreflight::Asking asking{.stop = std::move(stop)};
    if (waitingFor) {
        // waitingFor is called from the pool thread, so it is posted back as a queued call and the
        // caller's function runs on this object's thread; the QPointer turns null once the model
        // is destroyed.
        QPointer<CleanupModel> self(this);
        asking.waitingFor = [self, waitingFor](const QString& words) {
            QMetaObject::invokeMethod(self, [waitingFor, words] { waitingFor(words); }, Qt::QueuedConnection);
        };
    }
    // Everything the pool task needs is captured by value, the coordinator's shared_ptr included,
    // so the task reads no member of the model off the GUI thread.
    return PoolTask::run(m_services.servicePool, this, [coordinator, worktree, defaults, asking] {
        return coordinator->reviewPreflight(worktree, defaults, asking);
    });
}

QFuture<std::optional<CleanupReceipt>> CleanupModel::execute(const CleanupPlan& plan)
{
    const std::shared_ptr<CleanupCoordinator> coordinator = m_services.coordinator;
    if (!coordinator)
        return QtFuture::makeReadyFuture(std::optional<CleanupReceipt>{});
    // Run numbers start at 1 and grow with each call; a number stays open until its receipt
    // returns and unsettled until the last step.
    const quint64 run = ++m_nextRun;
    m_openRuns.insert(run);
    ++m_unsettledRuns;
    // Shown as preparing at once, before the pool picks the run up.
    setActiveCleanup(CleanupProgress{CleanupStage::preparing, std::nullopt});

    QPointer<CleanupModel> self(this);
    const CleanupCoordinator::ProgressHandler progress = [self, run](const CleanupProgress& value) {
        QMetaObject::invokeMethod(
            self, [self, run, value] {
                // Checked again on arrival: the run may have closed while the post waited, and its
                // late progress would otherwise bring back a stage that the reload step had
                // already cleared.
                if (self && self->m_openRuns.contains(run))
                    self->setActiveCleanup(value);
            },
            Qt::QueuedConnection);
    };
    // Shared by the later steps, which all need the finished receipt though only the first step
    // receives it.
    auto receipt = std::make_shared<CleanupReceipt>();
    return PoolTask::run(m_services.cleanupPool, this, [coordinator, plan, progress] { return coordinator->execute(plan, progress); })
        .then(this,
              [this, run, receipt](const CleanupReceipt& finished) {
                  // Closing the run first makes any progress still queued for it be dropped.
                  m_openRuns.erase(run);
                  *receipt = finished;
                  setLastReceipt(finished);
                  // The rereading runs on the service pool, with the stores captured by value.
                  return PoolTask::run(m_services.servicePool, this, [store = m_services.receiptStore, vault = m_services.vault] {
                      return Reloaded{store->all(), vault->entriesAndUnindexedCopies()};
                  });
              })
        .unwrap()
        .then(this,
              [this, plan](const Reloaded& reloaded) {
                  setReceipts(listOf(reloaded.receipts));
                  setVaultEntries(listOf(reloaded.vaultEntries));
                  // Cleared only when no run is open: with two runs in flight, the first to finish
                  // leaves the second's stage shown.
                  if (m_openRuns.empty())
                      setActiveCleanup(std::nullopt);
                  // The worktree and its repository root are the paths the run changed.
                  return m_hooks.refreshAfterRun({plan.worktree.path, plan.worktree.repositoryRoot});
              })
        .unwrap()
        .then(this,
              [this, receipt] {
                  // With notifications off the step is ready at once; otherwise the delivery's
                  // optional string is dropped, since only its completion matters.
                  if (!m_services.settings->notificationsEnabled())
                      return QtFuture::makeReadyFuture();
                  return m_hooks.deliver(CleanupNotification::of(*receipt)).then([](const std::optional<QString>&) {});
              })
        .unwrap()
        .then(this,
              [this, receipt] {
                  // Settled only here, after the reload, the refresh and the notification, so a
                  // pending quit fires after all of them.
                  --m_unsettledRuns;
                  quitIfIdle();
                  return std::optional<CleanupReceipt>(*receipt);
              });
}

QFuture<void> CleanupModel::recoverInterruptedRuns()
{
    const std::shared_ptr<CleanupCoordinator> coordinator = m_services.coordinator;
    // Does nothing without git, when this instance is not the one to recover, or once recovery has
    // started; the flag is set before the pool task, so a second call made during it returns at
    // once too.
    if (!coordinator || !m_services.recoversInterruptedCleanups || m_recoveryStarted)
        return QtFuture::makeReadyFuture();
    m_recoveryStarted = true;
    // Counted like a run, so a quit asked for meanwhile waits for the recovery to end.
    ++m_unsettledRuns;
    return PoolTask::run(m_services.cleanupPool, this, [coordinator] { (void)coordinator->recoverInterruptedRuns(); })
        .then(this, [this] {
            --m_unsettledRuns;
            quitIfIdle();
        });
}

QFuture<void> CleanupModel::removeVaultEntry(const RecoveryVaultEntry& entry)
{
    return PoolTask::run(m_services.servicePool, this,
                         [vault = m_services.vault, entry] {
                             // A failed removal is only logged; the vault is reread either way, so
                             // the list shows what it holds.
                             const Result<void> removed = vault->remove(entry);
                             if (!removed)
                                 qCWarning(Log::cleanup).noquote()
                                     << QStringLiteral("Removing %1 from the Recovery Vault failed: %2")
                                            .arg(entry.relativePath, removed.error().description());
                             return vault->entriesAndUnindexedCopies();
                         })
        .then(this, [this](const std::vector<RecoveryVaultEntry>& entries) { setVaultEntries(listOf(entries)); });
}

QFuture<Result<RestoredCopy>> CleanupModel::restoreVaultEntry(const RecoveryVaultEntry& entry, const QString& to)
{
    // The id, relative path and destination are copied into the continuation, since the entry
    // reference need not outlive the call.
    return PoolTask::run(m_services.servicePool, this, [vault = m_services.vault, entry, to] { return vault->restore(entry, to); })
        .then(this, [this, id = entry.id.toString(QUuid::WithoutBraces), relativePath = entry.relativePath,
                     destination = StandardizedPath::of(to)](const Result<RestoredCopy>& restored) {
            // On success the signal's error is empty and the sentence tells what was written
            // where; on failure it carries the error and an empty sentence.
            if (restored) {
                emit vaultRestoreFinished(id, QString(), restored->sentence(relativePath, destination));
            } else {
                qCWarning(Log::cleanup).noquote() << QStringLiteral("Restoring from the Recovery Vault failed: %1").arg(restored.error().description());
                emit vaultRestoreFinished(id, restored.error().description(), QString());
            }
            // The same result also goes back to the caller's future.
            return restored;
        });
}

void CleanupModel::requestQuit()
{
    // Quits at once only when nothing is unsettled and no stage is shown; otherwise the quit is
    // marked pending and quitIfIdle emits readyToQuit later.
    if (m_unsettledRuns == 0 && !m_activeCleanup) {
        emit readyToQuit();
        return;
    }
    assignIfChanged(m_isQuitPending, true, this, &CleanupModel::isQuitPendingChanged);
}

void CleanupModel::quitIfIdle()
{
    // Called after each run or recovery settles, with the same test as requestQuit plus a quit
    // having been asked for.
    if (m_isQuitPending && m_unsettledRuns == 0 && !m_activeCleanup)
        emit readyToQuit();
}
