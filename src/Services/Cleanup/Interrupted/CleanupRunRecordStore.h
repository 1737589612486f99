// Interrupted runs: records of runs under way, in "cleanup-runs.json", and the files kept beside.
#pragma once

#include "Persistence/JsonFileStore.h"
#include "Services/Cleanup/Interrupted/CleanupRunRecord.h"
#include "Services/Cleanup/Interrupted/WorktreeEntryStates.h"
#include "Services/Cleanup/PutBack/IndexSnapshot.h"

#include <QUuid>

#include <vector>

// The records of the cleanup runs under way, or cut short by the end of the program, kept in
// "cleanup-runs.json" beside the receipts as a list in the order the runs began, and the index
// snapshots and worktree entries those runs kept, in the folder "Cleanup runs" that only the owner
// may enter (each "<id>.index" or "<id>.entries", readable by its owner only). Safe from any
// thread; every change is one load-change-save step of the JSON store, so two runs never lose
// each other's record. An unreadable file is logged, served as no records, and set aside before
// the next write.
class CleanupRunRecordStore {
public:
    static constexpr auto fileName = "cleanup-runs.json";
    static constexpr auto snapshotFolderName = "Cleanup runs";

    explicit CleanupRunRecordStore(JsonFileStoreOptions options = {});

    // Stores the record, replacing the one with the same id.
    Result<void> save(const CleanupRunRecord& record);
    // Drops the record with that id, then its index snapshot and entries.
    Result<void> remove(const QUuid& id);
    std::vector<CleanupRunRecord> records();

    // Writes the snapshot's bytes beside the records (an absent index writes nothing) and notes
    // in `record` where they are; the record itself is saved by the caller.
    Result<void> keepIndexSnapshot(CleanupRunRecord& record, const IndexSnapshot& snapshot);
    // The snapshot the record notes, read back; absent when it kept none.
    Result<std::optional<IndexSnapshot>> indexSnapshot(const CleanupRunRecord& record) const;

    // Writes the worktree's entries beside the records and notes in `record` where they are, and
    // their digest; the record itself is saved by the caller.
    Result<void> keepEntriesBeforeRemoval(CleanupRunRecord& record, const WorktreeEntryStates& entries);
    // Deletes a file kept beside a record (by the name the record notes), once no record names it.
    void dropKeptFile(const QString& name);
    // The entries the record notes, read back; absent when it kept none. Fails where the file
    // cannot be read or does not hold the entries whose digest the record notes.
    Result<std::optional<WorktreeEntryStates>> entriesBeforeRemoval(const CleanupRunRecord& record) const;

    QString snapshotFolder() const;

private:
    // Writes `bytes` privately as "<record id><suffix>" in the folder; returns that name.
    Result<QString> keepFile(const CleanupRunRecord& record, const QString& suffix, const QByteArray& bytes);
    // Where a file the record names is; fails for a name that is not a plain one.
    Result<QString> keptFilePath(const QString& name) const;
    // The bytes of a file the record names; fails naming `what` it holds where it cannot be read.
    Result<QByteArray> readKept(const QString& name, const QString& what) const;

    JsonFileStore<std::vector<CleanupRunRecord>> m_store;
};
