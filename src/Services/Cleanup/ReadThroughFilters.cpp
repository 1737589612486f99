// Cleanup: one `git status` of the given files with the repository's filter drivers on.
#include "Services/Cleanup/ReadThroughFilters.h"

#include "Services/Git/GitPorcelainParser.h"

#include <QSet>

using namespace std::chrono_literals;

namespace {

constexpr Seconds statusTimeout = 30s;

} // namespace

Result<QStringList> ReadThroughFilters::stillChanged(const GitCommandRunner& git, const QString& worktree,
                                                     const QStringList& paths)
{
    if (paths.isEmpty())
        return QStringList{};
    // Each path names its file literally; no submodule is entered (none of `paths` is one), so no
    // program runs that the run's `git add` did not run on these files.
    QStringList arguments{QStringLiteral("--literal-pathspecs"), QStringLiteral("status"),
                          QStringLiteral("--porcelain=v2"),      QStringLiteral("-z"),
                          QStringLiteral("--untracked-files=no"), QStringLiteral("--ignored=no"),
                          QStringLiteral("--ignore-submodules=all"), QStringLiteral("--")};
    arguments += paths;
    const auto status = git.runChecked(arguments, worktree, statusTimeout);
    if (!status)
        return std::unexpected(status.error());
    const QStringList listed = GitPorcelainParser::parseStatus(status->standardOutput).changedPaths;
    const QSet<QString> changed(listed.cbegin(), listed.cend());
    QStringList still;
    for (const QString& path : paths) {
        if (changed.contains(path))
            still.append(path);
    }
    return still;
}

Result<GitStatusSummary> ReadThroughFilters::asGitAddReads(const GitCommandRunner& git, const QString& worktree,
                                                           GitStatusSummary status)
{
    const QStringList asked = status.changedUnderOwnFilterPaths + status.uncomparedPaths;
    if (asked.isEmpty())
        return status;
    const auto still = stillChanged(git.matchingCaseOf(worktree), worktree, asked);
    if (!still)
        return std::unexpected(still.error());
    // Each was an ordinary record of a change on disk alone: counted as modified, not staged.
    for (const QString& path : status.changedUnderOwnFilterPaths) {
        if (!still->contains(path) && status.changedPaths.removeOne(path))
            --status.modifiedCount;
    }
    for (const QString& path : status.uncomparedPaths) {
        if (still->contains(path) && !status.changedPaths.contains(path)) {
            status.changedPaths.append(path);
            ++status.modifiedCount;
        }
    }
    status.changedUnderOwnFilterPaths.clear();
    status.uncomparedPaths.clear();
    return status;
}

QString ReadThroughFilters::unreadText(const Failure& failure)
{
    return QStringLiteral("Git could not read the files under the repository's own filter as the cleanup's git add "
                          "reads them, so nothing was changed. ")
        + failure.description();
}
