#pragma once

#include "Models/IgnoredEntryClass.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

// The index record of one file that a cleanup run copied into the Recovery Vault. Identified by `id`.
struct RecoveryVaultEntry {
    // Kept as read; every new entry has 1.
    qint64 schemaVersion = 1;
    QUuid id;
    // Shared by every entry that one run archived; names the run's folder inside the Recovery folder.
    QUuid receiptID;
    QString repositoryName;
    QString originalWorktreePath;
    // The file's path relative to the worktree.
    QString relativePath;
    // Absolute path of the stored copy.
    QString storedPath;
    // The file's own size (its length, not the space it takes on disk) as stored. Entries made before
    // that was recorded hold the allocated size the inspection measured.
    qint64 sizeBytes = 0;
    std::optional<QDateTime> modifiedAt;
    // Why the file was kept, as shown to the user (see `reasonFor`).
    QString reason;
    QDateTime archivedAt;
    // When the copy may be discarded (see `expiry`).
    std::optional<QDateTime> expiresAt;
    // The file's permission bits when it was archived (0755 for a script), which a restore gives
    // back; absent in entries made before they were recorded, which restore as 0600.
    std::optional<qint64> mode;
    // For a symbolic link, which the vault keeps as the link, the link's text; a restore makes a
    // link that leads where this one led. Absent for anything else, and in entries made before it
    // was recorded (whose copy may be a link all the same, or what a link led to).
    std::optional<QString> linkTarget;

    // The sentence for an archived file: one for an ignored file that looks sensitive, one for an
    // untracked file that looks sensitive (`untracked`), one for a file that such a link leads to
    // (`linkedFrom`, the link's path; ignored or untracked), one for any other; for a link kept as a link
    // (`linkTarget`), followed by one that names what it points to and says whether the vault keeps
    // that too (`keepsWhatItLeadsTo`).
    static QString reasonFor(std::optional<IgnoredEntryClass> ignoredClass, bool untracked = false,
                             const std::optional<QString>& linkTarget = std::nullopt,
                             const std::optional<QString>& linkedFrom = std::nullopt, bool keepsWhatItLeadsTo = false);
    // The archiving time plus the retention period in whole calendar days; absent under one day.
    static std::optional<QDateTime> expiry(const QDateTime& archivedAt, qint64 retentionDays);

    bool operator==(const RecoveryVaultEntry&) const = default;
};

// Absent optionals write no key.
QJsonObject toJson(const RecoveryVaultEntry& entry);
// Strict about presence and types, lenient about extra keys; `schemaVersion` is kept whatever it is.
std::expected<RecoveryVaultEntry, QString> recoveryVaultEntryFromJson(const QJsonObject& object);
