// Draft pull request: writes the request's Markdown table and finds the plan's remote's push host.
#include "Services/Cleanup/DraftPullRequest/DraftPullRequestText.h"

#include "Models/GitRemoteURL.h"
#include "Shared/Formatting/DateFormatting.h"

#include <QStringList>

namespace {

// One row of the two-column table, e.g. row("Base branch", "`main`") gives "| Base branch | `main`
// |".
QString row(const QString& field, const QString& value)
{
    return QStringLiteral("| ") + field + QStringLiteral(" | ") + value + QStringLiteral(" |");
}

// Backticks make the table show branch names, the commit and the path as inline code.
QString code(const QString& value)
{
    return QLatin1Char('`') + value + QLatin1Char('`');
}

} // namespace

// Uses `displayBranch`, the same form the body's "Original branch" row shows.
QString DraftPullRequestText::pullRequestTitle(const CleanupPlan& plan)
{
    return QStringLiteral("Preserve ") + plan.worktree.repositoryName + QStringLiteral(" worktree ")
        + plan.worktree.displayBranch();
}

QString DraftPullRequestText::pullRequestBody(const CleanupPlan& plan, const QString& base,
                                              const std::optional<QString>& preservedSHA, const QDateTime& now)
{
    QStringList lines{
        QStringLiteral("Tallowmere preserved this worktree before removing it locally."),
        QString(),
        QStringLiteral("| Field | Value |"),
        QStringLiteral("| --- | --- |"),
        row(QStringLiteral("Original branch"), code(plan.worktree.displayBranch())),
        row(QStringLiteral("Recovery branch"), code(plan.recoveryBranch)),
        row(QStringLiteral("Base branch"), code(base)),
    };
    // The preserved-commit row sits between the base-branch row and the date row, and only when a
    // commit is given.
    if (preservedSHA)
        lines << row(QStringLiteral("Preserved commit"), code(*preservedSHA));
    // The date row is plain text rather than code; an empty string before the closing sentence
    // becomes the blank line that ends the table.
    lines << row(QStringLiteral("Preserved on"), DateFormatting::absolute(now))
          << row(QStringLiteral("Original worktree path"), code(plan.worktree.path)) << QString()
          << QStringLiteral("This pull request is a draft so the work can be reviewed or discarded deliberately.");
    // Joining puts a line feed between lines only, so the last sentence has none after it.
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> DraftPullRequestText::pullRequestHost(const CleanupPlan& plan)
{
    // A plan whose remote is absent (work that cannot be pushed) has no host.
    if (!plan.remoteName)
        return std::nullopt;
    // The first remote of that name wins, and its push URL, not its fetch URL, gives the host.
    for (const GitRemote& remote : plan.worktree.remotes) {
        if (remote.name == *plan.remoteName)
            return GitRemoteURL::host(remote.pushURL);
    }
    // A remote name that none of the worktree's remotes carries also gives no host.
    return std::nullopt;
}
