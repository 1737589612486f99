/*
 * Wraps one CleanupReceipt as a read-only QML value type. Each getter reads the stored receipt
 * when it is called, so nothing is cached or kept apart from it. Optional fields go through
 * QmlValue::of, which turns an empty optional into QML null. Enumerations leave as raw strings
 * through toRaw. reclaimedText and recoverySummary are worked out from the receipt each time they
 * are read.
 */
#pragma once

#include "ApplicationModel/Values/QmlValue.h"
#include "Models/CleanupReceipt.h"
#include "Shared/Formatting/ByteFormatting.h"

#include <QtQml/qqmlregistration.h>

// One cleanup receipt, as the history and the review sheet read it; absent fields are null.
class CleanupReceiptValue {
    Q_GADGET
    QML_VALUE_TYPE(cleanupReceipt)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QDateTime date READ date CONSTANT)
    Q_PROPERTY(QString repositoryName READ repositoryName CONSTANT)
    Q_PROPERTY(QString repositoryRoot READ repositoryRoot CONSTANT)
    Q_PROPERTY(QString worktreePath READ worktreePath CONSTANT)
    Q_PROPERTY(QVariant originalBranch READ originalBranch CONSTANT)
    Q_PROPERTY(QVariant originalHeadSHA READ originalHeadSHA CONSTANT)
    Q_PROPERTY(QString safety READ safety CONSTANT)
    Q_PROPERTY(qint64 sizeBeforeBytes READ sizeBeforeBytes CONSTANT)
    Q_PROPERTY(QVariant recoveryBranch READ recoveryBranch CONSTANT)
    Q_PROPERTY(QVariant preservedCommitSHA READ preservedCommitSHA CONSTANT)
    Q_PROPERTY(QVariant remoteHost READ remoteHost CONSTANT)
    Q_PROPERTY(QVariant pullRequestURL READ pullRequestURL CONSTANT)
    Q_PROPERTY(QVariant pullRequestNumber READ pullRequestNumber CONSTANT)
    Q_PROPERTY(QStringList recoveryVaultPaths READ recoveryVaultPaths CONSTANT)
    Q_PROPERTY(bool removalSucceeded READ removalSucceeded CONSTANT)
    Q_PROPERTY(qint64 reclaimedBytes READ reclaimedBytes CONSTANT)
    Q_PROPERTY(QString reclaimedText READ reclaimedText CONSTANT)
    Q_PROPERTY(QVariant errorSummary READ errorSummary CONSTANT)
    Q_PROPERTY(QString finalStage READ finalStage CONSTANT)
    Q_PROPERTY(QString outcome READ outcome CONSTANT)
    Q_PROPERTY(QString recoverySummary READ recoverySummary CONSTANT)

public:
    CleanupReceiptValue() = default;
    // Takes the receipt by value and moves it in, so a caller that passes a temporary pays no
    // second copy.
    explicit CleanupReceiptValue(CleanupReceipt receipt) : m_receipt(std::move(receipt)) {}

    // The id is printed without braces and in upper case, so a UUID written as "{ab12…}" reads
    // "AB12…".
    QString id() const { return m_receipt.id.toString(QUuid::WithoutBraces).toUpper(); }
    QDateTime date() const { return m_receipt.date; }
    QString repositoryName() const { return m_receipt.repositoryName; }
    QString repositoryRoot() const { return m_receipt.repositoryRoot; }
    QString worktreePath() const { return m_receipt.worktreePath; }
    QVariant originalBranch() const { return QmlValue::of(m_receipt.originalBranch); }
    QVariant originalHeadSHA() const { return QmlValue::of(m_receipt.originalHeadSHA); }
    QString safety() const { return toRaw(m_receipt.safety); }
    qint64 sizeBeforeBytes() const { return m_receipt.sizeBeforeBytes; }
    QVariant recoveryBranch() const { return QmlValue::of(m_receipt.recoveryBranch); }
    QVariant preservedCommitSHA() const { return QmlValue::of(m_receipt.preservedCommitSHA); }
    QVariant remoteHost() const { return QmlValue::of(m_receipt.remoteHost); }
    QVariant pullRequestURL() const { return QmlValue::of(m_receipt.pullRequestURL); }
    QVariant pullRequestNumber() const { return QmlValue::of(m_receipt.pullRequestNumber); }
    QStringList recoveryVaultPaths() const { return m_receipt.recoveryVaultPaths; }
    bool removalSucceeded() const { return m_receipt.removalSucceeded; }
    qint64 reclaimedBytes() const { return m_receipt.reclaimedBytes; }
    // Uses the estimated form of ByteFormatting, the same one WatchedFolderValue and WorktreeValue
    // use for their sizes.
    QString reclaimedText() const { return ByteFormatting::estimatedString(m_receipt.reclaimedBytes); }
    // text() returns an optional here, so a receipt with no error summary reads as null, not as an
    // empty string.
    QVariant errorSummary() const { return QmlValue::of(m_receipt.errorSummary.text()); }
    QString finalStage() const { return toRaw(m_receipt.finalStage); }
    QString outcome() const { return toRaw(m_receipt.outcome); }
    // Worked out by the receipt itself each time QML reads it.
    QString recoverySummary() const { return m_receipt.recoverySummary(); }

    // Gives C++ callers the whole receipt, with fields that have no QML property.
    const CleanupReceipt& receipt() const { return m_receipt; }
    // The defaulted comparison compares m_receipt, so two values are equal only when every field
    // of their receipts matches.
    bool operator==(const CleanupReceiptValue&) const = default;

private:
    CleanupReceipt m_receipt;
};
