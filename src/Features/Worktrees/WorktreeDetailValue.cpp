/*
 * Turns one inspected worktree into the texts and row maps the detail pane shows, each recomputed
 * on every read from the stored Worktree and the `now` fixed at construction. Row builders return
 * {label, value, style} maps through the row helper. The cleanup box comes from cleanupKind, which
 * cleanupNote and canPreserveAndClean both call again, and cleanupKind in turn asks reviewReasons,
 * so reordering its checks changes all three. Nothing is cached, and only `m_worktree` and `m_now`
 * are read.
 */
#include "Features/Worktrees/WorktreeDetailValue.h"

#include "Branding/Brand.h"
#include "Features/Worktrees/WorktreeReviewReasons.h"
#include "Models/GitOperationInProgress.h"
#include "Models/IgnoredEntryClass.h"
#include "Models/PullRequestState.h"
#include "Services/Git/Inspection/IgnoredFileClassifier.h"
#include "Services/Git/Inspection/OwnFilterFiles.h"
#include "Shared/Formatting/ByteFormatting.h"
#include "Shared/Formatting/DateFormatting.h"
#include "Shared/Foundation/PathBytes.h"

namespace {

// One detail row; `style` is one of the constants below or "selectable" or "middle", which are
// written at their call sites.
QVariantMap row(const QString& label, const QString& value, const QString& style)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}, {QStringLiteral("style"), style}};
}

const QString monospaced = QStringLiteral("monospaced");
const QString digits = QStringLiteral("digits");
const QString plain = QStringLiteral("plain");

} // namespace

// The raw value, which QML compares against, rather than the title used for display.
QString WorktreeDetailValue::disposition() const { return toRaw(::disposition(m_worktree.safety)); }
QString WorktreeDetailValue::explanation() const { return ::explanation(m_worktree.safety); }

QString WorktreeDetailValue::uncomparedNote() const
{
    const QStringList& paths = m_worktree.status.uncomparedPaths;
    // Empty when every path could be compared, so the pane can hide the note by testing for empty
    // text.
    return paths.isEmpty() ? QString() : OwnFilterFiles::described(paths);
}

QVariantList WorktreeDetailValue::gitStateRows() const
{
    const GitStatusSummary& status = m_worktree.status;
    // The branch is always the first row.
    QVariantList rows{row(QStringLiteral("Branch"), m_worktree.displayBranch(), monospaced)};
    // HEAD appears only when its SHA is known, cut to its first 12 characters; a shorter string is
    // shown whole.
    if (m_worktree.headSHA)
        rows.append(row(QStringLiteral("HEAD"), m_worktree.headSHA->left(12), QStringLiteral("selectable")));
    // The three counts are always shown, zero included.
    rows.append(row(QStringLiteral("Tracked changes"), QString::number(status.modifiedCount), digits));
    rows.append(row(QStringLiteral("Staged"), QString::number(status.stagedCount), digits));
    rows.append(row(QStringLiteral("Untracked files"), QString::number(status.untrackedCount), digits));
    // Conflicts get a row only when there is at least one.
    if (status.conflictedCount >= 1)
        rows.append(row(QStringLiteral("Conflicts"), QString::number(status.conflictedCount), digits));
    if (m_worktree.operationInProgress)
        rows.append(row(QStringLiteral("In progress"), displayName(*m_worktree.operationInProgress), plain));
    // Estimated size, whereas the list's accessibility label uses the exact one.
    rows.append(row(QStringLiteral("Size"), ByteFormatting::estimatedString(m_worktree.sizeBytes), digits));
    // Measured from `m_now`, so this text stays fixed for the life of the value; a fresh value is
    // needed to advance it.
    rows.append(row(QStringLiteral("Last activity"), DateFormatting::relative(m_worktree.lastActivity, m_now), plain));
    rows.append(row(QStringLiteral("Source"), title(m_worktree.source), plain));
    return rows;
}

QVariantList WorktreeDetailValue::ignoredEntries() const
{
    QVariantList entries;
    for (const IgnoredEntry& entry : m_worktree.ignoredEntries) {
        QStringList hints;
        // A rebuildable entry gets a hint only when the classifier knows its name, and never the
        // unchecked warning even if `contentsUnchecked` is set.
        if (entry.classification == IgnoredEntryClass::rebuildable) {
            if (const std::optional<QString> known = IgnoredFileClassifier::rebuildHint(entry.name))
                hints.append(QStringLiteral("Rebuilt by ") + *known + QStringLiteral("."));
        } else if (entry.contentsUnchecked) {
            hints.append(QStringLiteral("Not fully checked for sensitive files."));
        }
        // A link and what a sensitive link leads to, which is sensitive for the link's sake.
        if (entry.linkTarget)
            hints.append(QStringLiteral("A link to ") + *entry.linkTarget + QStringLiteral("."));
        // Link hints follow the class hint whatever the class; an entry with both link fields gets
        // both sentences.
        if (entry.linkedFrom)
            hints.append(QStringLiteral("What the link ") + *entry.linkedFrom + QStringLiteral(" leads to."));
        // Joined by single spaces; a rebuildable entry with an unknown name and no links gets an
        // empty hint.
        const QString hint = hints.join(QLatin1Char(' '));
        // The relative path is the id, so two entries with the same name in different folders stay
        // distinct.
        entries.append(QVariantMap{
            {QStringLiteral("id"), entry.relativePath},
            {QStringLiteral("name"), entry.name},
            {QStringLiteral("isDirectory"), entry.isDirectory},
            {QStringLiteral("classTitle"), title(entry.classification)},
            {QStringLiteral("sizeText"), entry.sizeIsMeasured ? ByteFormatting::estimatedString(entry.sizeBytes)
                                                              : QStringLiteral("Not measured yet")},
            {QStringLiteral("hint"), hint},
        });
    }
    return entries;
}

QVariantList WorktreeDetailValue::remoteRows() const
{
    QVariantList rows;
    // Without a remote, the tracking rows are left out as well.
    if (m_worktree.remotes.isEmpty())
        return rows;
    for (const GitRemote& remote : m_worktree.remotes)
        rows.append(row(remote.name, remote.host().value_or(remote.pushURL), QStringLiteral("middle")));
    const RemoteTrackingState& tracking = m_worktree.tracking;
    if (tracking.upstreamBranch)
        rows.append(row(QStringLiteral("Upstream"), *tracking.upstreamBranch, monospaced));
    // Always shown, for example "3 / 0".
    rows.append(row(QStringLiteral("Ahead / behind"),
                    QString::number(tracking.ahead) + QStringLiteral(" / ") + QString::number(tracking.behind), digits));
    if (tracking.defaultBranch)
        rows.append(row(QStringLiteral("Default branch"), *tracking.defaultBranch, monospaced));
    // A false flag reads "Not verified" rather than a plain no.
    rows.append(row(QStringLiteral("Commits on the remote"),
                    tracking.headIsRemotelyPreserved ? QStringLiteral("Yes") : QStringLiteral("Not verified"), plain));
    return rows;
}

QString WorktreeDetailValue::pullRequestTitle() const
{
    // Empty without remotes even when a pull request is recorded, although pullRequestUrl still
    // returns its URL.
    if (!m_worktree.pullRequest || m_worktree.remotes.isEmpty())
        return {};
    return QStringLiteral("#") + QString::number(m_worktree.pullRequest->number) + QStringLiteral(" \u00B7 ")
        + title(m_worktree.pullRequest->state);
}

QString WorktreeDetailValue::pullRequestUrl() const
{
    return m_worktree.pullRequest ? m_worktree.pullRequest->url : QString();
}

QString WorktreeDetailValue::pinTitle() const
{
    // The label names the action the button would take, the opposite of the current state.
    return m_worktree.isPinned ? QStringLiteral("Unpin") : QStringLiteral("Pin");
}

// The checks run in priority order and the first match wins: a protected worktree whose path is
// not UTF-8 is "protected", not "unnameable".
QString WorktreeDetailValue::cleanupKind() const
{
    using enum WorktreeSafety;
    const WorktreeSafety verdict = m_worktree.safety;
    if (isPermanentlyProtected(verdict))
        return QStringLiteral("protected");
    // These three verdicts make the box ask the user to finish first.
    if (verdict == activeOrLocked || verdict == mergeOrRebaseInProgress || verdict == unresolvedConflicts)
        return QStringLiteral("inProgress");
    // The cleanup's preflight refuses a folder it cannot name exactly, whatever else holds.
    if (!PathBytes::namedExactlyByQt(m_worktree.path) || !PathBytes::namedExactlyByQt(m_worktree.repositoryRoot))
        return QStringLiteral("unnameable");
    // Review reasons count only after the path check, so an unnameable worktree with reasons is
    // still "unnameable".
    if (!reviewReasons().isEmpty())
        return QStringLiteral("review");
    return QStringLiteral("preserve");
}

QString WorktreeDetailValue::cleanupNote() const
{
    // Recomputing the kind keeps the sentence in step with the box cleanupKind picks.
    const QString kind = cleanupKind();
    if (kind == QLatin1String("protected"))
        return ::explanation(m_worktree.safety);
    if (kind == QLatin1String("inProgress"))
        return QStringLiteral("Finish what is in progress here, then refresh.");
    if (kind == QLatin1String("unnameable"))
        return QStringLiteral("This folder's path is not valid UTF-8 text, so ") + Brand::appName
            + QStringLiteral(" cannot name it exactly to Git or the file system and never cleans it. Rename the "
                             "folder to clean it here.");
    if (kind == QLatin1String("review"))
        return Brand::appName + QStringLiteral(" does not clean this worktree as it is:");
    const GitStatusSummary& status = m_worktree.status;
    // For example staged 0, modified 2, untracked 0, conflicted 0 gives 2 > 0, so the
    // recovery-branch sentence is used even when the commits are on the remote.
    const bool hasWorkToCommit = status.stagedCount + status.modifiedCount + status.untrackedCount + status.conflictedCount > 0;
    // Only a remotely preserved HEAD with nothing uncommitted gets the verify sentence.
    if (m_worktree.tracking.headIsRemotelyPreserved && !hasWorkToCommit)
        return QStringLiteral("Your commits already exist on the remote. ") + Brand::appName
            + QStringLiteral(" will verify that before removing anything.");
    return Brand::appName + QStringLiteral(" will preserve this work on a recovery branch before removing the worktree.");
}

QStringList WorktreeDetailValue::reviewReasons() const
{
    // The same list cleanupKind consults, so the box's kind and the listed reasons agree.
    return WorktreeReviewReasons::of(m_worktree);
}

bool WorktreeDetailValue::canPreserveAndClean() const
{
    // A pinned worktree never offers the action, even though cleanupNote still shows the preserve
    // sentence.
    return cleanupKind() == QLatin1String("preserve") && !m_worktree.isPinned;
}
