// Removal checks: asks git's listing, status and ignored entries again, then surveys the folder.
#include "Services/Cleanup/RemovalChecks/PreRemovalCheck.h"

#include "Services/Cleanup/ReadThroughFilters.h"
#include "Services/Cleanup/RemovalChecks/WorktreeSurvey.h"
#include "Services/Git/GitPorcelainParser.h"
#include "Services/Git/Index/HiddenIndexChanges.h"
#include "Services/Git/Inspection/ReadOnlyGitQueries.h"
#include "Services/Git/WorktreeIdentity.h"
#include "Shared/Foundation/StandardizedPath.h"

#include <QSet>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

constexpr Seconds statusTimeout = 30s;
// Named in the failure; the rest are counted.
constexpr qsizetype namedEntries = 3;

// The ignored entries as an inspection lists them, without sizing the worktree.
WorktreeInspectionOptions ignoredEntriesOnly()
{
    WorktreeInspectionOptions options;
    options.includeSize = false;
    options.includeIgnoredEntries = true;
    return options;
}

// The first entries of `paths`, the rest counted: "a, b, c and 2 more".
QString namedAndCounted(const QStringList& paths)
{
    QString text = paths.mid(0, namedEntries).join(QStringLiteral(", "));
    if (paths.size() > namedEntries)
        text += QStringLiteral(" and ") + QString::number(paths.size() - namedEntries) + QStringLiteral(" more");
    return text;
}

QString appearedText(const QStringList& paths)
{
    return QStringLiteral("Ignored files appeared while the cleanup ran: ") + namedAndCounted(paths) + QLatin1Char('.');
}

QString stillUncommittedText(const QStringList& paths)
{
    return QString::number(paths.size()) + QStringLiteral(" reviewed file(s) are still uncommitted: ") + namedAndCounted(paths)
           + QLatin1Char('.');
}

// Git still exits 0 and reports the rest.
QString unreadFoldersText(const QString& standardError)
{
    return QStringLiteral("Git could not open some of its folders, so what they hold is unknown. Git said: ")
           + standardError.trimmed();
}

} // namespace

PreRemovalCheck::PreRemovalCheck(GitCommandRunner git, std::shared_ptr<WorktreeInspecting> inspector)
    : m_git(std::move(git)), m_inspector(std::move(inspector))
{
}

Result<void> PreRemovalCheck::assertUnchangedExceptPreservation(const CleanupPlan& plan,
                                                                const QList<IgnoredEntry>& ignoredAtStart) const
{
    const QString& path = plan.worktree.path;

    // A listing that fails cannot show that the worktree is still an ordinary one: nothing is removed.
    const auto listed = m_inspector->listWorktrees(plan.worktree.repositoryRoot);
    const QList<GitWorktreeEntry> entries = listed ? *listed : QList<GitWorktreeEntry>{};
    const QString standardized = StandardizedPath::of(path);
    const auto record = std::find_if(entries.cbegin(), entries.cend(), [&standardized](const GitWorktreeEntry& entry) {
        return StandardizedPath::of(entry.path) == standardized;
    });
    if (record == entries.cend())
        return std::unexpected(Failure(TallowmereError::pathMissing(path)));
    if (record->isMain)
        return std::unexpected(Failure(TallowmereError::worktreeRemovalFailed(path, QStringLiteral("It is the main worktree."))));
    if (record->isLocked)
        return std::unexpected(Failure(TallowmereError::worktreeLocked(path, record->lockReason)));
    // The status below would be another worktree's.
    if (const auto mismatch = WorktreeIdentity::mismatch(*record, plan.worktree.repositoryRoot))
        return std::unexpected(Failure(TallowmereError::worktreeRemovalFailed(path, *mismatch)));

    const GitCommandRunner git = ReadOnlyGitQueries::runner(m_git, path);
    const auto status = git.runChecked({QStringLiteral("status"), QStringLiteral("--porcelain=v2"), QStringLiteral("-z"),
                                        QStringLiteral("--untracked-files=all"), QStringLiteral("--ignored=no")},
                                       path, statusTimeout);
    if (!status)
        return std::unexpected(status.error());
    // git worktree remove would delete what it can reach and then fail beneath the folders it
    // cannot read, leaving half a worktree.
    if (GitPorcelainParser::statusWarnsOfUnreadFolders(status->standardError))
        return std::unexpected(Failure(TallowmereError::repositoryUnreadable(path, unreadFoldersText(status->standardError))));
    const GitStatusSummary summary = GitPorcelainParser::parseStatus(status->standardOutput);

    // A tracked file whose deletion was staged is committed as deleted; a file left on disk at that
    // path is untracked now, and git's removal refuses it unless the vault holds it.
    const QSet<QString> changed(summary.changedPaths.cbegin(), summary.changedPaths.cend());
    QSet<QString> stillUncommitted(plan.trackedPathsToCommit.cbegin(), plan.trackedPathsToCommit.cend());
    stillUncommitted.intersect(changed);
    QSet<QString> untrackedStill(plan.untrackedPathsToCommit.cbegin(), plan.untrackedPathsToCommit.cend());
    untrackedStill.intersect(changed + QSet<QString>(summary.untrackedPaths.cbegin(), summary.untrackedPaths.cend()));
    stillUncommitted.unite(untrackedStill);
    // Read without the repository's filters, a file under one may differ on disk only where the
    // run's `git add`, which read it through them, stored nothing new: it is judged as git add read it.
    QStringList onDiskOnly;
    for (const QString& changedPath : GitPorcelainParser::changedOnDiskOnly(status->standardOutput)) {
        if (stillUncommitted.contains(changedPath))
            onDiskOnly.append(changedPath);
    }
    if (!onDiskOnly.isEmpty()) {
        const auto still = ReadThroughFilters::stillChanged(m_git.matchingCaseOf(path), path, onDiskOnly);
        if (!still)
            return std::unexpected(still.error());
        for (const QString& asked : onDiskOnly) {
            if (!still->contains(asked))
                stillUncommitted.remove(asked);
        }
    }
    if (!stillUncommitted.isEmpty()) {
        QStringList named(stillUncommitted.cbegin(), stillUncommitted.cend());
        named.sort();
        return std::unexpected(Failure(TallowmereError::worktreeActive(path, stillUncommittedText(named))));
    }

    const Worktree now = m_inspector->inspect(*record, plan.worktree.repositoryRoot, ignoredEntriesOnly());
    if (now.inspectionError)
        return std::unexpected(Failure(TallowmereError::worktreeRemovalFailed(
            path, QStringLiteral("Its ignored files could not be listed: ") + *now.inspectionError)));
    // Git's removal deletes them without a word: git status, which it asks, does not show them.
    if (!now.status.hiddenChangedPaths.isEmpty())
        return std::unexpected(
            Failure(TallowmereError::worktreeActive(path, HiddenIndexChanges::described(now.status.hiddenChangedPaths))));
    QSet<QString> before;
    for (const IgnoredEntry& entry : ignoredAtStart)
        before.insert(entry.relativePath);
    QStringList appeared;
    for (const IgnoredEntry& entry : now.ignoredEntries) {
        if (entry.classification != IgnoredEntryClass::rebuildable && !before.contains(entry.relativePath))
            appeared.append(entry.relativePath);
    }
    if (!appeared.isEmpty()) {
        appeared.sort();
        return std::unexpected(Failure(TallowmereError::worktreeActive(path, appearedText(appeared))));
    }
    // A repository, a mount or a folder git cannot empty may have come since the preflight.
    if (const auto refusal = WorktreeSurvey::removalRefusal(m_git, path))
        return std::unexpected(Failure(TallowmereError::worktreeRemovalFailed(path, *refusal)));
    return {};
}
