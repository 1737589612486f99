/*
 * Formats the short texts shown on worktree rows and project headers in the list, each a pure
 * function of its argument. The three counter texts return empty below 1 and otherwise start with
 * the middle-dot separator, so a header can append them directly and hide the empty ones.
 */
#include "Features/Worktrees/WorktreeListText.h"

#include "Shared/Formatting/ByteFormatting.h"

namespace {
// Includes its trailing space.
const QString dot = QStringLiteral("\u00B7 ");
} // namespace

QString WorktreeListText::pullRequest(const Worktree& worktree)
{
    if (!worktree.pullRequest)
        return {};
    // For example number 12 gives "PR #12 Draft".
    return QStringLiteral("PR #%1 %2").arg(worktree.pullRequest->number).arg(title(worktree.pullRequest->state));
}

QString WorktreeListText::rowAccessibilityLabel(const Worktree& worktree)
{
    // Uses the exact byte string, unlike the estimated size the row displays.
    return QStringList{worktree.repositoryName, worktree.displayBranch(), title(disposition(worktree.safety)),
                       ByteFormatting::string(worktree.sizeBytes)}
        .join(QStringLiteral(", "));
}

QString WorktreeListText::worktreeCount(int count)
{
    // Only 1 is singular; 0 gives "0 worktrees".
    return count == 1 ? QStringLiteral("1 worktree") : QStringLiteral("%1 worktrees").arg(count);
}

QString WorktreeListText::linked(int count)
{
    return count >= 1 ? dot + QStringLiteral("%1 linked").arg(count) : QString();
}

QString WorktreeListText::reclaimable(qint64 bytes)
{
    return bytes >= 1 ? dot + ByteFormatting::estimatedString(bytes) + QStringLiteral(" reclaimable") : QString();
}

QString WorktreeListText::needAttention(int count)
{
    return count >= 1 ? dot + QStringLiteral("%1 need attention").arg(count) : QString();
}

QString WorktreeListText::headerAccessibilityLabel(const ProjectUsage& project)
{
    // Always the plural, even for a single worktree.
    return project.name + QStringLiteral(", ") + ByteFormatting::string(project.totalBytes()) + QStringLiteral(" total, ")
        + QString::number(project.worktreeCount()) + QStringLiteral(" worktrees");
}
