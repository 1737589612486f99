// Interrupted runs: what a run keeps of itself, so that the next start can tell of it and undo it.
#pragma once

#include "Models/CleanupStage.h"
#include "Models/WorktreeSafety.h"
#include "Services/Cleanup/PutBack/WorktreeFileStates.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <expected>
#include <optional>

// What a preserve-and-clean keeps of itself while it runs, so that a run cut short by the end of
// the program (killed, crashed, power lost) can still be told about and undone at the next start:
// which worktree, where it started, the recovery branch, where the index snapshot lies, and how
// far the work got. Written before the run changes anything and removed once its receipt is
// stored. Identified by `id`, which becomes the id of the receipt made from it.
struct CleanupRunRecord {
    qint64 schemaVersion = 1;
    QUuid id;
    // The process that ran it: a run of this process is never taken for an interrupted one.
    QUuid instanceID;
    // When the record was last written.
    QDateTime date;
    QString repositoryName;
    QString repositoryRoot;
    QString worktreePath;
    // The file system the worktree folder was on when the run began (its device number); absent in
    // records written before it was kept. Tells a folder taken away from one that is out of reach.
    std::optional<qint64> worktreeDevice;
    // Absent for a detached HEAD.
    std::optional<QString> originalBranch;
    std::optional<QString> originalHeadSHA;
    WorktreeSafety safety = WorktreeSafety::manualReview;
    qint64 sizeBeforeBytes = 0;
    std::optional<QString> remoteName;
    std::optional<QString> remoteHost;
    // The branch the run preserves on; absent for a run that preserves nothing.
    std::optional<QString> recoveryBranch;
    // The recovery branch was there before the run, so it is never deleted on the run's behalf.
    bool recoveryBranchExistedBefore = false;
    // The worktree's index file, once the run kept a snapshot of it before staging.
    std::optional<QString> indexPath;
    // The kept bytes, beside the record; absent while `indexPath` is present: there was no index.
    std::optional<QString> indexSnapshotFile;
    qint64 indexMode = 0644;
    // The ref under which git keeps the versions the index snapshot names (`KeptIndexVersions`),
    // dropped with the record; absent in records written before it was kept, and once a receipt
    // names it as where those versions are.
    std::optional<QString> keptIndexRef;
    // The message the run commits with; absent for a run that commits nothing (and in records
    // written before it was kept). A commit git finished after the program ended is the run's when
    // it carries this message on the start commit.
    std::optional<QString> commitMessage;
    // The message of the commit that holds the index as staged, for a run that commits it before
    // the files (a staged version that differs from both HEAD and the file); written before that
    // commit, absent otherwise (and in older records).
    std::optional<QString> stagedCommitMessage;
    // That commit, once made; the run's commit of the files goes on top of it.
    std::optional<QString> stagedCommitSHA;
    // The last commit the run made on the recovery branch: while it is `stagedCommitSHA`, the files
    // themselves were not committed.
    std::optional<QString> preservedCommitSHA;
    // The remote took the recovery branch at `preservedCommitSHA`.
    bool pushed = false;
    std::optional<QString> pullRequestURL;
    std::optional<qint64> pullRequestNumber;
    QStringList recoveryVaultPaths;
    // The last stage the run reached.
    CleanupStage stage = CleanupStage::preparing;
    // The digest of the index entries as the run's own steps left them (`IndexAsLeft::digest`),
    // written once the run writes the index no more; absent before that (and in older records).
    // A put-back writes the kept index back only over these entries, never over what someone
    // staged since.
    std::optional<QString> indexLeftDigest;
    // Set just before the worktree is put back (by the run, or at a later start): the digest of
    // the index entries as they stood then (`IndexAsLeft::digest`), empty when they could not be
    // read. A put-back cut short after HEAD went back is finished from it at the next start.
    std::optional<QString> putBackIndexDigest;
    // The worktree's files as the run found them, taken before its first change; absent in
    // records written before they were kept. Only a worktree whose files still compare equal is
    // said to be as it was.
    std::optional<WorktreeFileStates> filesAtStart;
    // Set just before `git worktree remove` runs: from then on the worktree may be part gone, and
    // it is never put back. Cleared when git refused and left the worktree whole. Absent (false)
    // in older records.
    bool removalStarted = false;
    // The worktree's entries (every name beneath its folder, with its type) as the run left them
    // just before `removalStarted` was set, as a digest (`WorktreeEntryStates::digest`); absent in
    // older records. A worktree found with these entries and its admin folder was never touched by
    // git's removal, and is put back.
    std::optional<QString> entriesBeforeRemoval;
    // Those entries with their states, kept beside the record (`WorktreeEntryStates`); absent in
    // older records and where they could not be written. With them a worktree found with none of
    // them gone is put back, whatever was added or changed since, and what was is named.
    std::optional<QString> entriesBeforeRemovalFile;
    // A lock file left from before the machine last started that keeps the worktree from being put
    // back, once the user was told about it in a receipt of its own; the record waits for it to go.
    std::optional<QString> toldLeftOverLock;
    // The repository was not at `repositoryRoot` while the worktree was still there, and a receipt
    // of its own told the user how to reconnect them; the record waits for git to reach it again.
    bool toldRepositoryMissing = false;

    bool operator==(const CleanupRunRecord&) const = default;
};

// Absent optionals write no key.
QJsonObject toJson(const CleanupRunRecord& record);
std::expected<CleanupRunRecord, QString> cleanupRunRecordFromJson(const QJsonObject& object);
