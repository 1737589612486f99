/*
 * Turns the review's models (worktree, plan, preflight report and receipt) into the strings and
 * maps the review sheet binds to. Rows are maps of label, value and style, and list lines are maps
 * of an id and a bulleted text whose parts are joined with " · ". The functions keep no state and
 * read only their arguments. The link helpers judge a link by where its text places it within the
 * worktree path, and pick the wording of what goes, what the vault keeps and what is too large.
 */
#include "Features/CleanupReview/CleanupReviewText.h"

#include "Models/SafetyDisposition.h"
#include "Services/Git/Inspection/IgnoredFileClassifier.h"
#include "Shared/Formatting/ByteFormatting.h"
#include "Shared/Foundation/LinkText.h"

#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>

namespace CleanupReviewText {

namespace {

// Whether the link `entry` leads into the worktree by its text (a link met on the way is not
// followed): what it leads to there goes with the worktree too, so more than the link goes.
bool leadsIntoTheWorktree(const Worktree& worktree, const IgnoredEntry& entry)
{
    // Requires a link target; a place exists only when the target's text leads inside the worktree
    // path.
    return LinkText::placeWithin(worktree.path, entry.relativePath, *entry.linkTarget).has_value();
}

// What the vault keeps of the link `entry` when it keeps the link: what it leads to too, where that
// is a sensitive entry (one made so for this link, `linkedFrom`, or one its text names, or a
// sensitive folder holding that) and none of it is too large for the vault.
QString keptOfTheLink(const Worktree& worktree, const IgnoredEntry& entry, qint64 vaultMaximumFileBytes)
{
    // A place of "." is excluded below, so a link to the worktree's top folder does not claim
    // every sensitive entry.
    const std::optional<QString> place = LinkText::placeWithin(worktree.path, entry.relativePath, *entry.linkTarget);
    // An entry is led to when it was recorded for this link, equals the place, is a folder above
    // it, or lies below it. Example: for place "conf/a" the folder "conf" matches; for place
    // "conf", "conf/x" matches; the link itself never does.
    const auto ledTo = [&](const IgnoredEntry& other) {
        if (other.classification != IgnoredEntryClass::sensitive || other.relativePath == entry.relativePath)
            return false;
        if (other.linkedFrom == entry.relativePath)
            return true;
        return place && *place != QLatin1String(".")
            && (other.relativePath == *place || place->startsWith(other.relativePath + QLatin1Char('/'))
                || other.relativePath.startsWith(*place + QLatin1Char('/')));
    };
    // Ignored and untracked sensitive entries are both searched, since either may be what the link
    // leads to.
    const QList<IgnoredEntry> sensitive = worktree.sensitiveIgnoredEntries() + worktree.sensitiveUntrackedEntries;
    if (std::ranges::none_of(sensitive, ledTo))
        return QStringLiteral("; the vault keeps the link, not what it points to");
    // Only files are weighed against the limit; folders led to are skipped by this check.
    const bool tooLarge = std::ranges::any_of(sensitive, [&](const IgnoredEntry& other) {
        return ledTo(other) && !other.isDirectory && other.sizeBytes > vaultMaximumFileBytes;
    });
    return tooLarge ? QStringLiteral("; the vault keeps the link; what it leads to is too large for the Recovery Vault")
                    : QStringLiteral("; the vault keeps the link and what it leads to");
}

// "; only the link goes" for a link that leads out of the worktree.
QString onlyTheLinkGoes(const Worktree& worktree, const IgnoredEntry& entry)
{
    // Links leading into the worktree get no suffix, since what they lead to goes with the
    // worktree as well.
    return leadsIntoTheWorktree(worktree, entry) ? QString() : QStringLiteral("; only the link goes");
}

const QString separator = QStringLiteral(" · ");
const QString bullet = QStringLiteral("• ");

// Style names how the sheet shows the value; here "plain", "digits", "selectable" or "link".
QVariantMap row(const QString& label, const QString& value, const QString& style)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}, {QStringLiteral("style"), style}};
}

// The relative path, not the display name, is the id, so two entries of the same name in different
// folders stay apart.
QVariantMap line(const IgnoredEntry& entry, const QString& text)
{
    return {{QStringLiteral("id"), entry.relativePath}, {QStringLiteral("text"), text}};
}

// Whether sensitive entries of their own lie beneath the folder `folder` (found inside it).
bool holdsSensitiveEntries(const Worktree& worktree, const IgnoredEntry& folder)
{
    // The trailing slash keeps a sibling such as "build2" from matching the folder "build".
    const QString prefix = folder.relativePath + QLatin1Char('/');
    const QList<IgnoredEntry> sensitive = worktree.sensitiveIgnoredEntries();
    return std::ranges::any_of(sensitive, [&prefix](const IgnoredEntry& entry) { return entry.relativePath.startsWith(prefix); });
}

// The upstream's ahead count where there is an upstream; without one, the commits no remote holds.
int unpushedCommits(const RemoteTrackingState& tracking)
{
    // With an upstream, or a HEAD a remote already holds, ahead is the count; otherwise the
    // unpushed count is used, falling back to ahead when it is unknown.
    if (tracking.upstreamBranch || tracking.headIsRemotelyPreserved)
        return tracking.ahead;
    return tracking.unpushedCommitCount.value_or(tracking.ahead);
}

} // namespace

QString blockedMessage(const CleanupPreflightReport& report)
{
    // The first failure is shown; an empty failure list gives the generic text.
    return report.failures.value(0, QStringLiteral("Preflight failed."));
}

QVariantList foundRows(const Worktree& worktree)
{
    // Tracked changes is the sum of the staged and modified counts.
    const auto digits = QStringLiteral("digits");
    return {
        row(QStringLiteral("Safety"), title(disposition(worktree.safety)), QStringLiteral("plain")),
        row(QStringLiteral("Tracked changes"), QString::number(worktree.status.stagedCount + worktree.status.modifiedCount), digits),
        row(QStringLiteral("Untracked files"), QString::number(worktree.status.untrackedCount), digits),
        row(QStringLiteral("Unpushed commits"), QString::number(unpushedCommits(worktree.tracking)), digits),
        row(QStringLiteral("Estimated reclaim"), ByteFormatting::estimatedString(worktree.sizeBytes), digits),
    };
}

// Ignored sensitive entries come first, then untracked ones. Each line adds only the notes that
// apply, in a fixed order: untracked, link, linked-from, then folder or size.
QVariantList sensitiveLines(const Worktree& worktree, qint64 vaultMaximumFileBytes, bool sensitiveGoToVault)
{
    QVariantList lines;
    for (const IgnoredEntry& entry : worktree.sensitiveIgnoredEntries() + worktree.sensitiveUntrackedEntries) {
        QString text = bullet + entry.name + separator + ByteFormatting::estimatedString(entry.sizeBytes);
        if (entry.isUntracked)
            text += separator + QStringLiteral("untracked, kept out of the commit");
        // A link's note turns on the vault toggle: what the vault keeps when on, and whether only
        // the link goes when off.
        if (entry.linkTarget) {
            text += separator + QStringLiteral("link to ") + *entry.linkTarget;
            // Left out of the vault, an untracked link stays: git keeps the worktree for it.
            if (sensitiveGoToVault)
                text += keptOfTheLink(worktree, entry, vaultMaximumFileBytes);
            else if (!entry.isUntracked)
                text += onlyTheLinkGoes(worktree, entry);
        }
        if (entry.linkedFrom)
            text += separator + QStringLiteral("what ") + *entry.linkedFrom + QStringLiteral(" leads to");
        // A folder never gets the size warning. Example: with a limit of 100 bytes, a 150-byte
        // file ends "· too large for the Recovery Vault".
        if (entry.isDirectory && entry.fileCount)
            text += separator + QStringLiteral("folder of ") + QString::number(*entry.fileCount) + QStringLiteral(" file(s)");
        else if (entry.isDirectory)
            text += separator + QStringLiteral("folder");
        else if (entry.sizeBytes > vaultMaximumFileBytes)
            text += separator + QStringLiteral("too large for the Recovery Vault");
        lines.append(line(entry, text));
    }
    return lines;
}

QVariantList committedUntrackedLines(const CleanupPlan& plan)
{
    QVariantList lines;
    const QStringList& paths = plan.untrackedPathsToCommit;
    // The list is capped at committedUntrackedShown, and the rest collapse into one line with an
    // empty id. Example: were the cap 20, 23 paths give 20 lines, then "• and 3 more untracked
    // file(s)".
    for (const QString& path : paths.mid(0, committedUntrackedShown))
        lines.append(QVariantMap{{QStringLiteral("id"), path}, {QStringLiteral("text"), bullet + path + separator + QStringLiteral("untracked")}});
    if (paths.size() > committedUntrackedShown)
        lines.append(QVariantMap{{QStringLiteral("id"), QString()},
                                 {QStringLiteral("text"), bullet + QStringLiteral("and ") + QString::number(paths.size() - committedUntrackedShown)
                                                              + QStringLiteral(" more untracked file(s)")}});
    return lines;
}

QVariantList disappearingLines(const Worktree& worktree, bool sensitiveGoToVault, const QStringList& repositoriesThatGo)
{
    QVariantList lines;
    // Sensitive entries drop out when the vault keeps them, since they do not disappear; every
    // other ignored entry is listed.
    for (const IgnoredEntry& entry : worktree.ignoredEntries) {
        if (entry.classification == IgnoredEntryClass::sensitive && sensitiveGoToVault)
            continue;
        // An unmeasured size is said so, rather than estimated from sizeBytes.
        QString text = bullet + entry.name + separator
                     + (entry.sizeIsMeasured ? ByteFormatting::estimatedString(entry.sizeBytes) : QStringLiteral("size not measured yet"));
        // A link never gets a rebuild hint, even when rebuildable; the else keeps the two apart.
        if (entry.linkTarget)
            text += separator + QStringLiteral("link to ") + *entry.linkTarget + onlyTheLinkGoes(worktree, entry);
        else if (entry.classification == IgnoredEntryClass::rebuildable) {
            if (const std::optional<QString> hint = IgnoredFileClassifier::rebuildHint(entry.name))
                text += QStringLiteral(" · rebuilt by ") + *hint;
        }
        // A link with a secret's name may lead into a folder of any kind.
        if (entry.isDirectory && sensitiveGoToVault && holdsSensitiveEntries(worktree, entry))
            text += QStringLiteral(" · except its sensitive files, kept in the Recovery Vault");
        // Only unknown folders whose contents were not fully checked carry this caveat.
        if (entry.isDirectory && entry.classification == IgnoredEntryClass::unknown && entry.contentsUnchecked)
            text += QStringLiteral(" · not fully checked for sensitive files");
        lines.append(line(entry, text));
    }
    // Repositories the preflight reported as going are appended after the ignored entries, each
    // with its name as id.
    for (const QString& repository : repositoriesThatGo)
        lines.append(QVariantMap{{QStringLiteral("id"), repository},
                                 {QStringLiteral("text"), bullet + repository + separator
                                                              + QStringLiteral("a clone whose commits are all on its remote")}});
    return lines;
}

QVariantList receiptRows(const CleanupReceipt& receipt)
{
    QVariantList rows;
    const auto selectable = QStringLiteral("selectable");
    // Each row appears only when the receipt holds its value, except Reclaimed, which always comes
    // last.
    if (receipt.recoveryBranch)
        rows.append(row(QStringLiteral("Recovery branch"), *receipt.recoveryBranch, selectable));
    if (receipt.preservedCommitSHA)
        rows.append(row(QStringLiteral("Commit"), receipt.preservedCommitSHA->left(12), selectable));
    if (receipt.pullRequestURL) {
        // Parsed strictly, a URL that is invalid or relative adds no row, so only an absolute URL
        // becomes a link row; a missing number shows "#0".
        const QUrl url(*receipt.pullRequestURL, QUrl::StrictMode);
        if (url.isValid() && !url.isRelative()) {
            QVariantMap link = row(QStringLiteral("Pull request"),
                                   QStringLiteral("#") + QString::number(receipt.pullRequestNumber.value_or(0)), QStringLiteral("link"));
            link.insert(QStringLiteral("url"), *receipt.pullRequestURL);
            rows.append(link);
        }
    }
    if (!receipt.recoveryVaultPaths.isEmpty())
        rows.append(row(QStringLiteral("Recovery Vault"), QString::number(receipt.recoveryVaultPaths.size()) + QStringLiteral(" file(s)"),
                        QStringLiteral("plain")));
    rows.append(row(QStringLiteral("Reclaimed"), ByteFormatting::estimatedString(receipt.reclaimedBytes), QStringLiteral("digits")));
    return rows;
}

QString partialNote(const CleanupReceipt& receipt, bool pushed)
{
    // Only a partially completed run with an error text gets a note; pushed, from the session,
    // picks which wording.
    if (receipt.outcome != CleanupOutcome::partiallyCompleted || !receipt.errorSummary.text())
        return {};
    if (pushed)
        return QStringLiteral("Your work was pushed. The worktree was left in place.");
    return QStringLiteral("Your work was committed to the recovery branch in this repository, but not pushed. "
                          "The worktree was left in place.");
}

QString remoteCopyLine(bool pushesUnconfirmedCommit, const QString& recoveryBranch, const QString& remote,
                       const std::optional<QString>& checkedAgainstLastFetch)
{
    // A note checked against the last fetch wins over both other cases.
    if (checkedAgainstLastFetch)
        return *checkedAgainstLastFetch;
    if (!pushesUnconfirmedCommit)
        return QStringLiteral("Every commit here already exists on the remote.");
    // Example: branch "recovery/x" and remote "origin" give "This worktree's commit is pushed to
    // recovery/x on origin."; with no remote the " on" part is dropped.
    return QStringLiteral("This worktree's commit is pushed to ") + recoveryBranch
        + (remote.isEmpty() ? QString() : QStringLiteral(" on ") + remote) + QLatin1Char('.');
}

QString commitMessageHint()
{
    return QStringLiteral("Enter a commit message: the changes here are committed with it to the recovery branch.");
}

QString sensitiveHeading(const Worktree& worktree)
{
    // Commits are mentioned only when some sensitive files are untracked, since only those could
    // have been committed.
    if (worktree.sensitiveUntrackedEntries.isEmpty())
        return QStringLiteral("Ignored files that look sensitive are never pushed.");
    return QStringLiteral("Files that look sensitive are never committed or pushed, untracked ones included.");
}

QString untrackedWarning(bool untrackedLeftOut, bool sensitiveLeftIn, bool preservesOtherWork)
{
    // Example: with both flags set, the middle reads "with “Include untracked files” and “Copy
    // them to the Recovery Vault instead” off,", after the sentence on sensitive files.
    QStringList toggles;
    if (untrackedLeftOut)
        toggles.append(QStringLiteral("\u201cInclude untracked files\u201d"));
    if (sensitiveLeftIn)
        toggles.append(QStringLiteral("\u201cCopy them to the Recovery Vault instead\u201d"));
    QString text = QStringLiteral("Git refuses to remove a worktree that still has untracked files. ");
    if (sensitiveLeftIn)
        text += QStringLiteral("Untracked files that look sensitive are never committed, so with ");
    else
        text += QStringLiteral("With ");
    text += toggles.join(QStringLiteral(" and ")) + QStringLiteral(" off, ");
    // The session passes whether the plan, with the options applied, still requires preservation;
    // that alone picks the ending.
    if (preservesOtherWork)
        return text + QStringLiteral("the cleanup preserves the work but leaves the worktree in place.");
    return text + QStringLiteral("there is nothing else here to preserve: the cleanup stops without changing anything.");
}

} // namespace CleanupReviewText
