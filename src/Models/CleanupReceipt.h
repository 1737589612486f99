#pragma once

#include "Models/CleanupOutcome.h"
#include "Models/CleanupStage.h"
#include "Models/WorktreeSafety.h"
#include "Shared/Formatting/CredentialMaskedText.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <expected>
#include <optional>
#include <vector>

// The record one cleanup run leaves behind: what was cleaned, what was preserved where, what was
// reclaimed and how it ended. Identified by `id`.
//
// A run that removed its worktree ends `completed`/`succeeded` with `removalSucceeded`,
// `reclaimedBytes` equal to `sizeBeforeBytes` and no error; any other run ends `failed` with
// `partiallyCompleted` (a preserved commit exists) or `failed`, nothing reclaimed and an error.
// One exception: when the worktree was removed and only the last check of the remote copy failed,
// the run ends `failed`/`failed` with `removalSucceeded`, the bytes reclaimed and an error saying
// so. The type itself accepts every combination.
struct CleanupReceipt {
    // Kept as read; every new receipt has 1.
    qint64 schemaVersion = 1;
    QUuid id;
    // The end of the run.
    QDateTime date;
    QString repositoryName;
    QString repositoryRoot;
    QString worktreePath;
    // Absent for a detached HEAD.
    std::optional<QString> originalBranch;
    // Full SHA of HEAD when the run started.
    std::optional<QString> originalHeadSHA;
    WorktreeSafety safety = WorktreeSafety::manualReview;
    qint64 sizeBeforeBytes = 0;
    std::optional<QString> recoveryBranch;
    // Full SHA at the tip of the recovery branch after preservation.
    std::optional<QString> preservedCommitSHA;
    // Full SHA of the commit that holds the index as the user had staged it, made before the
    // commit of the files where a staged version of a file differed from the file on disk: the
    // preserved commit's parent. Absent otherwise.
    std::optional<QString> stagedCommitSHA;
    // Host of the push URL of the remote the work went to (the plan's remote).
    std::optional<QString> remoteHost;
    std::optional<QString> pullRequestURL;
    std::optional<qint64> pullRequestNumber;
    // Why the run opened no draft pull request although its plan asked for one and preserved work
    // (the run's own preflight withheld it, with gh's words where gh could not answer; no base
    // branch; a branch with no history of its own). Absent otherwise, and in receipts stored before.
    std::optional<QString> pullRequestWithheld;
    // Stored paths of the Recovery Vault copies, in archiving order.
    QStringList recoveryVaultPaths;
    // True only when the worktree was removed and the removal verified.
    bool removalSucceeded = false;
    qint64 reclaimedBytes = 0;
    // Why the run failed. Error texts often quote git's output, remote URLs included, so the
    // credentials in them are masked on the way in.
    CredentialMaskedText errorSummary;
    // What the run could not check of the remote's copy, where it went on without it: the remote
    // could not be reached, so the commits were checked against the last fetch, and the local
    // branch that keeps them. Absent otherwise.
    std::optional<QString> remoteCopyNote;
    CleanupStage finalStage = CleanupStage::failed;
    CleanupOutcome outcome = CleanupOutcome::failed;

    // The receipt as plain text for the pasteboard: one line per fact that is present.
    QString recoverySummary() const;

    bool operator==(const CleanupReceipt&) const = default;
};

// The error text of a run refused because another cleanup of the repository was under way.
inline const QString anotherCleanupRunningSummary = QStringLiteral("Another cleanup is already running for this repository.");

// Absent optionals write no key; `recoveryVaultPaths` is written even when empty.
QJsonObject toJson(const CleanupReceipt& receipt);
// Strict about presence and types, lenient about extra keys; `schemaVersion` is kept whatever it is.
std::expected<CleanupReceipt, QString> cleanupReceiptFromJson(const QJsonObject& object);

// Later dates first; receipts of the same date keep their order.
std::vector<CleanupReceipt> newestFirst(std::vector<CleanupReceipt> receipts);
