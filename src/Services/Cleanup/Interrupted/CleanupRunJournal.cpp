// Interrupted runs: fills the record from the plan, writes it at each step, drops it at the end.
#include "Services/Cleanup/Interrupted/CleanupRunJournal.h"

#include "Services/Cleanup/Interrupted/RecordedWorktreePresence.h"
#include "Shared/Foundation/Json.h"
#include "Shared/Logging/Log.h"

// `store` may be null. `clock` is held by reference and must outlive the journal.
CleanupRunJournal::CleanupRunJournal(CleanupRunRecordStore* store, const Clock& clock) : m_store(store), m_clock(clock)
{
}

const QUuid& CleanupRunJournal::instanceID()
{
    // A function-local static, made once on the first call. Every record this process writes
    // therefore carries the same id.
    static const QUuid id = QUuid::createUuid();
    return id;
}

Result<void> CleanupRunJournal::begin(const CleanupPlan& plan, const std::optional<QString>& remoteHost)
{
    // Without a store, no record is kept, so `update`, `keepIndexSnapshot` and `end` all return
    // early.
    if (!m_store)
        return {};
    const Worktree& worktree = plan.worktree;
    CleanupRunRecord record;
    record.id = QUuid::createUuid();
    record.instanceID = instanceID();
    record.date = Json::wholeSeconds(m_clock.now());
    record.repositoryName = worktree.repositoryName;
    record.repositoryRoot = worktree.repositoryRoot;
    record.worktreePath = worktree.path;
    record.worktreeDevice = folderDevice(worktree.path);
    record.originalBranch = worktree.branch;
    record.originalHeadSHA = worktree.headSHA;
    record.safety = worktree.safety;
    record.sizeBeforeBytes = worktree.sizeBytes;
    record.remoteName = plan.remoteName;
    record.remoteHost = remoteHost;
    // The recovery branch is noted only for plans that preserve something. The message is noted
    // only where there are paths to commit.
    if (plan.requiresPreservation()) {
        record.recoveryBranch = plan.recoveryBranch;
        if (!plan.pathsToCommit().isEmpty())
            record.commitMessage = plan.commitMessage;
    }
    record.stage = CleanupStage::preflight;
    // The record is held only once it is saved. After a failed `begin`, `m_record` stays empty,
    // and the later calls do nothing.
    if (auto saved = m_store->save(record); !saved)
        return std::unexpected(saved.error());
    m_record = std::move(record);
    return {};
}

void CleanupRunJournal::update(const std::function<void(CleanupRunRecord&)>& change)
{
    if (!m_store || !m_record)
        return;
    change(*m_record);
    // Each write refreshes `date`, so it tells when the record was last written.
    m_record->date = Json::wholeSeconds(m_clock.now());
    if (auto saved = m_store->save(*m_record); !saved)
        qCWarning(Log::cleanup).noquote() << QStringLiteral("Could not update the record of the cleanup of %1: %2")
                                                 .arg(m_record->worktreePath, saved.error().description());
}

void CleanupRunJournal::updateWithEntries(const std::optional<WorktreeEntryStates>& entries,
                                          const std::function<void(CleanupRunRecord&)>& change)
{
    if (!m_store || !m_record)
        return;
    // The name of the earlier entries file is saved before the fields are cleared. It is dropped
    // only after the new record is written, so a saved record does not name a file already gone.
    const std::optional<QString> earlier = m_record->entriesBeforeRemovalFile;
    // Both fields are cleared first. Without entries, or after a failed keep that sets only the
    // digest, the record names no stale entries.
    m_record->entriesBeforeRemoval.reset();
    m_record->entriesBeforeRemovalFile.reset();
    if (entries) {
        if (auto kept = m_store->keepEntriesBeforeRemoval(*m_record, *entries); !kept) {
            qCWarning(Log::cleanup).noquote() << QStringLiteral("Could not keep the entries of %1 beside its record: %2")
                                                     .arg(m_record->worktreePath, kept.error().description());
            m_record->entriesBeforeRemoval = entries->digest();
        }
    }
    update(change);
    if (earlier && earlier != m_record->entriesBeforeRemovalFile)
        m_store->dropKeptFile(*earlier);
}

Result<void> CleanupRunJournal::keepIndexSnapshot(const IndexSnapshot& snapshot)
{
    if (!m_store || !m_record)
        return {};
    // The work is done on a copy. A failed keep or save leaves `m_record` as it was, and the error
    // goes to the caller, who must not stage.
    CleanupRunRecord changed = *m_record;
    if (auto kept = m_store->keepIndexSnapshot(changed, snapshot); !kept)
        return kept;
    changed.date = Json::wholeSeconds(m_clock.now());
    if (auto saved = m_store->save(changed); !saved)
        return saved;
    m_record = std::move(changed);
    return {};
}

void CleanupRunJournal::end()
{
    if (!m_store || !m_record)
        return;
    // The in-memory record is dropped even where removal failed, so later calls cannot write it
    // back.
    if (auto removed = m_store->remove(m_record->id); !removed)
        qCWarning(Log::cleanup).noquote() << QStringLiteral("Could not drop the record of the finished cleanup of %1: %2")
                                                 .arg(m_record->worktreePath, removed.error().description());
    m_record.reset();
}
