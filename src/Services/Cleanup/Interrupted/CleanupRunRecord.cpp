// Interrupted runs: a run's record written as JSON and read back.
#include "Services/Cleanup/Interrupted/CleanupRunRecord.h"

#include "Shared/Foundation/Json.h"

// Keys for non-optional fields are always written, including false flags and an empty vault list.
// Optionals go through `insertIfPresent`, so a missing key means absent.
QJsonObject toJson(const CleanupRunRecord& record)
{
    // `safety` and `stage` are written as their raw values through `toRaw`. `indexMode` is written
    // as a number, so the default 0644 (octal) appears as 420.
    QJsonObject object{
        {QStringLiteral("schemaVersion"), QJsonValue(record.schemaVersion)},
        {QStringLiteral("id"), Json::uuidString(record.id)},
        {QStringLiteral("instanceID"), Json::uuidString(record.instanceID)},
        {QStringLiteral("date"), Json::dateString(record.date)},
        {QStringLiteral("repositoryName"), record.repositoryName},
        {QStringLiteral("repositoryRoot"), record.repositoryRoot},
        {QStringLiteral("worktreePath"), record.worktreePath},
        {QStringLiteral("safety"), toRaw(record.safety)},
        {QStringLiteral("sizeBeforeBytes"), QJsonValue(record.sizeBeforeBytes)},
        {QStringLiteral("recoveryBranchExistedBefore"), record.recoveryBranchExistedBefore},
        {QStringLiteral("indexMode"), QJsonValue(record.indexMode)},
        {QStringLiteral("pushed"), record.pushed},
        {QStringLiteral("recoveryVaultPaths"), QJsonArray::fromStringList(record.recoveryVaultPaths)},
        {QStringLiteral("stage"), toRaw(record.stage)},
    };
    Json::insertIfPresent(object, QStringLiteral("worktreeDevice"), record.worktreeDevice);
    Json::insertIfPresent(object, QStringLiteral("originalBranch"), record.originalBranch);
    Json::insertIfPresent(object, QStringLiteral("originalHeadSHA"), record.originalHeadSHA);
    Json::insertIfPresent(object, QStringLiteral("remoteName"), record.remoteName);
    Json::insertIfPresent(object, QStringLiteral("remoteHost"), record.remoteHost);
    Json::insertIfPresent(object, QStringLiteral("recoveryBranch"), record.recoveryBranch);
    Json::insertIfPresent(object, QStringLiteral("indexPath"), record.indexPath);
    Json::insertIfPresent(object, QStringLiteral("indexSnapshotFile"), record.indexSnapshotFile);
    Json::insertIfPresent(object, QStringLiteral("keptIndexRef"), record.keptIndexRef);
    Json::insertIfPresent(object, QStringLiteral("commitMessage"), record.commitMessage);
    Json::insertIfPresent(object, QStringLiteral("stagedCommitMessage"), record.stagedCommitMessage);
    Json::insertIfPresent(object, QStringLiteral("stagedCommitSHA"), record.stagedCommitSHA);
    Json::insertIfPresent(object, QStringLiteral("preservedCommitSHA"), record.preservedCommitSHA);
    Json::insertIfPresent(object, QStringLiteral("indexLeftDigest"), record.indexLeftDigest);
    Json::insertIfPresent(object, QStringLiteral("putBackIndexDigest"), record.putBackIndexDigest);
    Json::insertIfPresent(object, QStringLiteral("pullRequestURL"), record.pullRequestURL);
    Json::insertIfPresent(object, QStringLiteral("pullRequestNumber"), record.pullRequestNumber);
    // Written only when true. A record without the key reads back as false through
    // `value_or(false)` below, which also covers older records.
    if (record.removalStarted)
        object.insert(QStringLiteral("removalStarted"), true);
    Json::insertIfPresent(object, QStringLiteral("entriesBeforeRemoval"), record.entriesBeforeRemoval);
    Json::insertIfPresent(object, QStringLiteral("entriesBeforeRemovalFile"), record.entriesBeforeRemovalFile);
    Json::insertIfPresent(object, QStringLiteral("toldLeftOverLock"), record.toldLeftOverLock);
    // Kept like `removalStarted`: written only when true, read back with false as the default.
    if (record.toldRepositoryMissing)
        object.insert(QStringLiteral("toldRepositoryMissing"), true);
    // Nested as the object its own `toJson` gives, and read back by
    // `WorktreeFileStates::fromJson`.
    if (record.filesAtStart)
        object.insert(QStringLiteral("filesAtStart"), record.filesAtStart->toJson());
    return object;
}

// No read stops at the first failure. Every key is read, and `reader.ok()` after the last read
// decides, with the reader's error text as the failure.
std::expected<CleanupRunRecord, QString> cleanupRunRecordFromJson(const QJsonObject& object)
{
    Json::ObjectReader reader(object);
    // Designated initializers must follow the order in which `CleanupRunRecord` declares its
    // members. A new field must be placed here in that same order. Keys that `toJson` always
    // writes are read with the required readers. Keys it may omit are read with the optional
    // readers.
    CleanupRunRecord record{
        .schemaVersion = reader.int64(QStringLiteral("schemaVersion")),
        .id = reader.uuid(QStringLiteral("id")),
        .instanceID = reader.uuid(QStringLiteral("instanceID")),
        .date = reader.date(QStringLiteral("date")),
        .repositoryName = reader.string(QStringLiteral("repositoryName")),
        .repositoryRoot = reader.string(QStringLiteral("repositoryRoot")),
        .worktreePath = reader.string(QStringLiteral("worktreePath")),
        .worktreeDevice = reader.optionalInt64(QStringLiteral("worktreeDevice")),
        .originalBranch = reader.optionalString(QStringLiteral("originalBranch")),
        .originalHeadSHA = reader.optionalString(QStringLiteral("originalHeadSHA")),
        .safety = reader.enumeration<WorktreeSafety>(QStringLiteral("safety"), fromRaw<WorktreeSafety>),
        .sizeBeforeBytes = reader.int64(QStringLiteral("sizeBeforeBytes")),
        .remoteName = reader.optionalString(QStringLiteral("remoteName")),
        .remoteHost = reader.optionalString(QStringLiteral("remoteHost")),
        .recoveryBranch = reader.optionalString(QStringLiteral("recoveryBranch")),
        .recoveryBranchExistedBefore = reader.boolean(QStringLiteral("recoveryBranchExistedBefore")),
        .indexPath = reader.optionalString(QStringLiteral("indexPath")),
        .indexSnapshotFile = reader.optionalString(QStringLiteral("indexSnapshotFile")),
        .indexMode = reader.int64(QStringLiteral("indexMode")),
        .keptIndexRef = reader.optionalString(QStringLiteral("keptIndexRef")),
        .commitMessage = reader.optionalString(QStringLiteral("commitMessage")),
        .stagedCommitMessage = reader.optionalString(QStringLiteral("stagedCommitMessage")),
        .stagedCommitSHA = reader.optionalString(QStringLiteral("stagedCommitSHA")),
        .preservedCommitSHA = reader.optionalString(QStringLiteral("preservedCommitSHA")),
        .pushed = reader.boolean(QStringLiteral("pushed")),
        .pullRequestURL = reader.optionalString(QStringLiteral("pullRequestURL")),
        .pullRequestNumber = reader.optionalInt64(QStringLiteral("pullRequestNumber")),
        .recoveryVaultPaths = reader.stringArray(QStringLiteral("recoveryVaultPaths")),
        .stage = reader.enumeration<CleanupStage>(QStringLiteral("stage"), fromRaw<CleanupStage>),
        .indexLeftDigest = reader.optionalString(QStringLiteral("indexLeftDigest")),
        .putBackIndexDigest = reader.optionalString(QStringLiteral("putBackIndexDigest")),
        .removalStarted = reader.optionalBoolean(QStringLiteral("removalStarted")).value_or(false),
        .entriesBeforeRemoval = reader.optionalString(QStringLiteral("entriesBeforeRemoval")),
        .entriesBeforeRemovalFile = reader.optionalString(QStringLiteral("entriesBeforeRemovalFile")),
        .toldLeftOverLock = reader.optionalString(QStringLiteral("toldLeftOverLock")),
        .toldRepositoryMissing = reader.optionalBoolean(QStringLiteral("toldRepositoryMissing")).value_or(false),
    };
    // Read after the initializer so that `record.worktreePath` is already set for `fromJson`. A
    // missing key leaves `filesAtStart` absent.
    if (const auto files = reader.optionalObject(QStringLiteral("filesAtStart")))
        record.filesAtStart = WorktreeFileStates::fromJson(record.worktreePath, *files);
    // The check comes after `filesAtStart`, so a failure in any key, that one included, rejects
    // the whole record.
    if (!reader.ok())
        return std::unexpected(reader.error());
    return record;
}
