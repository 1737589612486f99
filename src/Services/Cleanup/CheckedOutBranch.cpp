/*
 * Looks for another worktree of the same repository that has `branch` checked out: git lists the
 * worktrees in porcelain form, and each entry's path is compared with the asking worktree's path
 * after both are made comparable, so the asking worktree itself never counts.
 */
#include "Services/Cleanup/CheckedOutBranch.h"

#include "Services/Git/GitPorcelainParser.h"

#include <QDir>
#include <QFileInfo>

using namespace std::chrono_literals;

namespace {

QString comparable(const QString& path)
{
    // A canonical path resolves links, so a worktree reached through a link still matches itself;
    // it is empty for a path that no longer exists, and then the cleaned path is compared instead.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

} // namespace

Result<std::optional<QString>> CheckedOutBranch::elsewhere(const GitCommandRunner& git, const QString& worktreePath,
                                                           const QString& branch)
{
    const auto listing = git.runChecked(
        {QStringLiteral("worktree"), QStringLiteral("list"), QStringLiteral("--porcelain"), QStringLiteral("-z")},
        worktreePath, 20s);
    if (!listing)
        return std::unexpected(listing.error());
    const QString self = comparable(worktreePath);
    for (const GitWorktreeEntry& entry : GitPorcelainParser::parseWorktreeList(listing->standardOutput)) {
        if (entry.branch == branch && comparable(entry.path) != self)
            return entry.path;
    }
    // No other worktree with the branch is an empty answer, not an error; only a failed git
    // listing fails.
    return std::optional<QString>();
}
