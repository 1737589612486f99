// Interrupted runs: a run's record of itself, written as it goes and dropped with its receipt.
#pragma once

#include "Services/Cleanup/CleanupPlan.h"
#include "Services/Cleanup/Interrupted/CleanupRunRecordStore.h"
#include "Services/Cleanup/PutBack/IndexSnapshot.h"
#include "Shared/Foundation/Clock.h"

#include <functional>
#include <optional>

// A run's record of itself (see CleanupRunRecord), written before the run changes anything and
// again as it gets further, and dropped once the run's receipt is stored. Without a store it
// keeps nothing and every call succeeds. Used by one run on one thread.
class CleanupRunJournal {
public:
    CleanupRunJournal(CleanupRunRecordStore* store, const Clock& clock);

    // Writes the first record of the plan's run. A run that cannot write it must not start.
    Result<void> begin(const CleanupPlan& plan, const std::optional<QString>& remoteHost);
    // The record's id, once it is written.
    std::optional<QUuid> id() const { return m_record ? std::optional<QUuid>(m_record->id) : std::nullopt; }

    // Changes the record and writes it again. A failed write is logged and the run goes on: the
    // record still names the worktree, and a record that falls behind only makes a later start
    // leave more to the user.
    void update(const std::function<void(CleanupRunRecord&)>& change);

    // Keeps the index snapshot beside the record and writes the record, so that a program stopped
    // after staging still gives the index back. A run that cannot must not stage.
    Result<void> keepIndexSnapshot(const IndexSnapshot& snapshot);

    // Notes the worktree's entries as they are just before git's removal beside the record, then
    // changes the record and writes it again, as `update`. Entries that cannot be kept are logged
    // and the record notes their digest alone; without entries, those noted before are dropped.
    void updateWithEntries(const std::optional<WorktreeEntryStates>& entries, const std::function<void(CleanupRunRecord&)>& change);

    // The run's receipt is stored: its record and snapshot go.
    void end();

    // This process's identity in the records it writes.
    static const QUuid& instanceID();

private:
    CleanupRunRecordStore* m_store;
    const Clock& m_clock;
    std::optional<CleanupRunRecord> m_record;
};
