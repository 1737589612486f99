#pragma once

#include "Models/CleanupOutcome.h"
#include "Models/CleanupReceipt.h"

#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// One cleanup receipt as the history's detail shows it: every text chosen here, so the pane only
// lays it out. Rows are maps {label, value, style, url}, in the order shown; style is "path"
// (selectable, up to two lines), "monospaced", "selectable" (monospaced and selectable), "link"
// (opens `url`), "digits" (monospaced digits) or "plain".
class CleanupReceiptDetailValue {
    Q_GADGET
    QML_VALUE_TYPE(cleanupReceiptDetail)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString repositoryName READ repositoryName CONSTANT)
    Q_PROPERTY(QString outcomeTitle READ outcomeTitle CONSTANT)
    Q_PROPERTY(QString outcomeSymbol READ outcomeSymbol CONSTANT)
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)
    Q_PROPERTY(bool hasErrorSummary READ hasErrorSummary CONSTANT)
    Q_PROPERTY(QString errorSummary READ errorSummary CONSTANT)
    // The receipt's word on a remote copy checked against the last fetch only; empty otherwise.
    Q_PROPERTY(QString remoteCopyNote READ remoteCopyNote CONSTANT)
    // Why the draft pull request the run was asked for was not opened; empty otherwise.
    Q_PROPERTY(QString pullRequestWithheld READ pullRequestWithheld CONSTANT)
    // What "Copy recovery summary" puts on the clipboard.
    Q_PROPERTY(QString recoverySummary READ recoverySummary CONSTANT)
    Q_PROPERTY(QStringList recoveryVaultPaths READ recoveryVaultPaths CONSTANT)

public:
    CleanupReceiptDetailValue() = default;
    explicit CleanupReceiptDetailValue(CleanupReceipt receipt) : m_receipt(std::move(receipt)) {}

    // The link's title: "#" and the number, "#0" without one.
    static QString pullRequestTitle(const std::optional<qint64>& number);

    QString id() const;
    QString repositoryName() const { return m_receipt.repositoryName; }
    QString outcomeTitle() const { return title(m_receipt.outcome); }
    QString outcomeSymbol() const { return symbolName(m_receipt.outcome); }
    QVariantList rows() const;
    bool hasErrorSummary() const { return m_receipt.errorSummary.hasText(); }
    QString errorSummary() const { return m_receipt.errorSummary.text().value_or(QString()); }
    QString remoteCopyNote() const { return m_receipt.remoteCopyNote.value_or(QString()); }
    QString pullRequestWithheld() const { return m_receipt.pullRequestWithheld.value_or(QString()); }
    QString recoverySummary() const { return m_receipt.recoverySummary(); }
    QStringList recoveryVaultPaths() const { return m_receipt.recoveryVaultPaths; }

    bool operator==(const CleanupReceiptDetailValue&) const = default;

private:
    CleanupReceipt m_receipt;
};
