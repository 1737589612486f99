/*
 * Turns a cleanup receipt into a pasteboard summary and into JSON, reads one back from JSON, and
 * orders receipts by date. toJson and cleanupReceiptFromJson use the same key names, so a receipt
 * written by one reads back with the other. Optional fields become keys only when present. The
 * reader is checked once after every field is read, so a receipt is built whole and returned only
 * when no key failed.
 */
#include "Models/CleanupReceipt.h"

#include "Shared/Formatting/DateFormatting.h"
#include "Shared/Foundation/Json.h"

#include <algorithm>

QString CleanupReceipt::recoverySummary() const
{
    // The date, repository and worktree lines start every summary, and Result is always added;
    // each other line appears only when its fact is set.
    QStringList lines{
        QStringLiteral("Tallowmere cleanup \u2014 ") + DateFormatting::absolute(date),
        QStringLiteral("Repository: ") + repositoryName,
        QStringLiteral("Worktree: ") + worktreePath,
    };
    if (originalBranch)
        lines.append(QStringLiteral("Original branch: ") + *originalBranch);
    if (recoveryBranch)
        lines.append(QStringLiteral("Recovery branch: ") + *recoveryBranch);
    if (preservedCommitSHA)
        lines.append(QStringLiteral("Preserved commit: ") + *preservedCommitSHA);
    if (stagedCommitSHA)
        lines.append(QStringLiteral("Staged changes commit: ") + *stagedCommitSHA);
    if (pullRequestURL)
        lines.append(QStringLiteral("Pull request: ") + *pullRequestURL);
    // pullRequestWithheld and remoteCopyNote share the "Note: " label, so a summary can hold two
    // Note lines, the withheld reason first.
    if (pullRequestWithheld)
        lines.append(QStringLiteral("Note: ") + *pullRequestWithheld);
    // Only the number of vault copies is listed, not their paths; an empty list adds no line.
    if (!recoveryVaultPaths.isEmpty())
        lines.append(QStringLiteral("Recovery Vault files: ") + QString::number(recoveryVaultPaths.size()));
    lines.append(QStringLiteral("Result: ") + title(outcome));
    // The text comes from errorSummary, which holds it with credentials masked, so the pasteboard
    // gets the masked form.
    if (errorSummary.hasText())
        lines.append(QStringLiteral("Error: ") + *errorSummary.text());
    if (remoteCopyNote)
        lines.append(QStringLiteral("Note: ") + *remoteCopyNote);
    return lines.join(QLatin1Char('\n'));
}

QJsonObject toJson(const CleanupReceipt& receipt)
{
    // These keys are always written, including an empty recoveryVaultPaths array and
    // removalSucceeded when false; the optional fields below add a key only when they hold a
    // value.
    QJsonObject object{
        {QStringLiteral("schemaVersion"), QJsonValue(receipt.schemaVersion)},
        {QStringLiteral("id"), Json::uuidString(receipt.id)},
        {QStringLiteral("date"), Json::dateString(receipt.date)},
        {QStringLiteral("repositoryName"), receipt.repositoryName},
        {QStringLiteral("repositoryRoot"), receipt.repositoryRoot},
        {QStringLiteral("worktreePath"), receipt.worktreePath},
        {QStringLiteral("safety"), toRaw(receipt.safety)},
        {QStringLiteral("sizeBeforeBytes"), QJsonValue(receipt.sizeBeforeBytes)},
        {QStringLiteral("recoveryVaultPaths"), QJsonArray::fromStringList(receipt.recoveryVaultPaths)},
        {QStringLiteral("removalSucceeded"), receipt.removalSucceeded},
        {QStringLiteral("reclaimedBytes"), QJsonValue(receipt.reclaimedBytes)},
        {QStringLiteral("finalStage"), toRaw(receipt.finalStage)},
        {QStringLiteral("outcome"), toRaw(receipt.outcome)},
    };
    Json::insertIfPresent(object, QStringLiteral("originalBranch"), receipt.originalBranch);
    Json::insertIfPresent(object, QStringLiteral("originalHeadSHA"), receipt.originalHeadSHA);
    Json::insertIfPresent(object, QStringLiteral("recoveryBranch"), receipt.recoveryBranch);
    Json::insertIfPresent(object, QStringLiteral("preservedCommitSHA"), receipt.preservedCommitSHA);
    Json::insertIfPresent(object, QStringLiteral("stagedCommitSHA"), receipt.stagedCommitSHA);
    Json::insertIfPresent(object, QStringLiteral("remoteHost"), receipt.remoteHost);
    Json::insertIfPresent(object, QStringLiteral("pullRequestURL"), receipt.pullRequestURL);
    Json::insertIfPresent(object, QStringLiteral("pullRequestNumber"), receipt.pullRequestNumber);
    Json::insertIfPresent(object, QStringLiteral("pullRequestWithheld"), receipt.pullRequestWithheld);
    // text() is absent when there is no error, so an error-free receipt has no errorSummary key.
    Json::insertIfPresent(object, QStringLiteral("errorSummary"), receipt.errorSummary.text());
    Json::insertIfPresent(object, QStringLiteral("remoteCopyNote"), receipt.remoteCopyNote);
    return object;
}

std::expected<CleanupReceipt, QString> cleanupReceiptFromJson(const QJsonObject& object)
{
    Json::ObjectReader reader(object);
    // Designated initializers must follow the struct's member order, so a field added to
    // CleanupReceipt must be read here at the same position; they also run in this order, so the
    // reader meets the keys in this sequence.
    CleanupReceipt receipt{
        .schemaVersion = reader.int64(QStringLiteral("schemaVersion")),
        .id = reader.uuid(QStringLiteral("id")),
        .date = reader.date(QStringLiteral("date")),
        .repositoryName = reader.string(QStringLiteral("repositoryName")),
        .repositoryRoot = reader.string(QStringLiteral("repositoryRoot")),
        .worktreePath = reader.string(QStringLiteral("worktreePath")),
        .originalBranch = reader.optionalString(QStringLiteral("originalBranch")),
        .originalHeadSHA = reader.optionalString(QStringLiteral("originalHeadSHA")),
        .safety = reader.enumeration<WorktreeSafety>(QStringLiteral("safety"), fromRaw<WorktreeSafety>),
        .sizeBeforeBytes = reader.int64(QStringLiteral("sizeBeforeBytes")),
        .recoveryBranch = reader.optionalString(QStringLiteral("recoveryBranch")),
        .preservedCommitSHA = reader.optionalString(QStringLiteral("preservedCommitSHA")),
        .stagedCommitSHA = reader.optionalString(QStringLiteral("stagedCommitSHA")),
        .remoteHost = reader.optionalString(QStringLiteral("remoteHost")),
        .pullRequestURL = reader.optionalString(QStringLiteral("pullRequestURL")),
        .pullRequestNumber = reader.optionalInt64(QStringLiteral("pullRequestNumber")),
        .pullRequestWithheld = reader.optionalString(QStringLiteral("pullRequestWithheld")),
        .recoveryVaultPaths = reader.stringArray(QStringLiteral("recoveryVaultPaths")),
        .removalSucceeded = reader.boolean(QStringLiteral("removalSucceeded")),
        .reclaimedBytes = reader.int64(QStringLiteral("reclaimedBytes")),
        .errorSummary = reader.optionalString(QStringLiteral("errorSummary")),
        .remoteCopyNote = reader.optionalString(QStringLiteral("remoteCopyNote")),
        .finalStage = reader.enumeration<CleanupStage>(QStringLiteral("finalStage"), fromRaw<CleanupStage>),
        .outcome = reader.enumeration<CleanupOutcome>(QStringLiteral("outcome"), fromRaw<CleanupOutcome>),
    };
    // A missing or mistyped key in any field leaves the reader not ok, and the partly read receipt
    // is dropped in favour of the reader's error text.
    if (!reader.ok())
        return std::unexpected(reader.error());
    return receipt;
}

std::vector<CleanupReceipt> newestFirst(std::vector<CleanupReceipt> receipts)
{
    // Greater-than puts later dates first, and stable_sort keeps equal dates in their given order:
    // receipts A (Monday), B (Wednesday), C (Wednesday), D (Tuesday) come out B, C, D, A.
    std::stable_sort(receipts.begin(), receipts.end(),
                     [](const CleanupReceipt& left, const CleanupReceipt& right) { return left.date > right.date; });
    return receipts;
}
