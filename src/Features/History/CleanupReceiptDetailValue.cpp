/*
 * Builds the history detail's texts from one stored cleanup receipt. rows() assembles label,
 * value, style and url maps in display order. It adds the optional rows only when the receipt
 * holds their values. The helpers format the identifier and the pull request's title.
 */
#include "Features/History/CleanupReceiptDetailValue.h"

#include "Models/SafetyDisposition.h"
#include "Models/WorktreeSafety.h"
#include "Shared/Formatting/ByteFormatting.h"
#include "Shared/Foundation/WebAddress.h"

namespace {

// Every row carries a url key, empty unless one is given, so the pane reads the same keys from
// each row.
QVariantMap receiptRow(const QString& label, const QString& value, const QString& style, const QString& url = {})
{
    return {{QStringLiteral("label"), label},
            {QStringLiteral("value"), value},
            {QStringLiteral("style"), style},
            {QStringLiteral("url"), url}};
}

} // namespace

QString CleanupReceiptDetailValue::pullRequestTitle(const std::optional<qint64>& number)
{
    // A missing number reads "#0", and 42 reads "#42".
    return QStringLiteral("#") + QString::number(number.value_or(0));
}

QString CleanupReceiptDetailValue::id() const
{
    // Uppercase and without braces, the same form RecoveryVaultEntryListModel gives its
    // identifiers.
    return m_receipt.id.toString(QUuid::WithoutBraces).toUpper();
}

QVariantList CleanupReceiptDetailValue::rows() const
{
    const QString selectable = QStringLiteral("selectable");
    // The worktree row always comes first. Each row after it is appended in the order the pane
    // shows them.
    QVariantList rows{receiptRow(QStringLiteral("Worktree"), m_receipt.worktreePath, QStringLiteral("path"))};
    if (m_receipt.originalBranch)
        rows.append(receiptRow(QStringLiteral("Original branch"), *m_receipt.originalBranch, QStringLiteral("monospaced")));
    if (m_receipt.recoveryBranch)
        rows.append(receiptRow(QStringLiteral("Recovery branch"), *m_receipt.recoveryBranch, selectable));
    if (m_receipt.preservedCommitSHA)
        rows.append(receiptRow(QStringLiteral("Preserved commit"), m_receipt.preservedCommitSHA->left(12), selectable));
    // The address comes from a file on disk: only a web address becomes a link.
    if (m_receipt.pullRequestURL && isWebAddress(*m_receipt.pullRequestURL))
        rows.append(receiptRow(QStringLiteral("Pull request"), pullRequestTitle(m_receipt.pullRequestNumber),
                               QStringLiteral("link"), *m_receipt.pullRequestURL));
    // Safety is shown through its disposition's title, not as the stored value.
    rows.append(receiptRow(QStringLiteral("Safety at the time"), title(disposition(m_receipt.safety)), QStringLiteral("plain")));
    rows.append(receiptRow(QStringLiteral("Reclaimed"), ByteFormatting::estimatedString(m_receipt.reclaimedBytes),
                           QStringLiteral("digits")));
    // The final stage row always closes the list, after the reclaimed size.
    rows.append(receiptRow(QStringLiteral("Final stage"), title(m_receipt.finalStage), QStringLiteral("plain")));
    return rows;
}
