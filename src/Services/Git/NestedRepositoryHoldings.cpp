/*
 * Lists, in plain words, what a nested repository holds that removing it would lose: uncommitted
 * changes, untracked files, ignored files that may be secrets, a stash, commits no remote-tracking
 * ref reaches, and worktrees of its own. `of` runs each git query through a runner set up for
 * read-only queries in that repository. A status that fails or warns of unread folders ends the
 * check with that one reason. After it, each query adds its reason when it finds something or
 * fails. `described` joins the reasons into one phrase.
 */
#include "Services/Git/NestedRepositoryHoldings.h"

#include "Services/Git/GitPorcelainParser.h"
#include "Services/Git/IgnoredFileClassifier.h"
#include "Services/Git/IgnoredFolderWalk.h"
#include "Shared/Foundation/FilePath.h"
#include "Shared/Foundation/PathBytes.h"

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// The whole-tree status gets three times the limit of each smaller query.
constexpr Seconds statusTimeout = 60s;
constexpr Seconds queryTimeout = 20s;

// True when an ignored entry is classed sensitive, or is an unknown-kind folder whose walk finds a
// sensitive file or cannot finish. Unknown entries that are not folders count for nothing.
bool holdsSensitiveIgnoredFiles(const QString& repository, const QStringList& ignoredPaths)
{
    for (const QString& relativePath : IgnoredFileClassifier::entryPaths(ignoredPaths)) {
        const IgnoredEntryClass classification = IgnoredFileClassifier::classify(relativePath);
        if (classification == IgnoredEntryClass::sensitive)
            return true;
        if (classification != IgnoredEntryClass::unknown)
            continue;
        struct stat status {};
        const QString path = FilePath::appending(repository, relativePath);
        // `lstat` does not follow links, so a link to a folder is neither counted as a folder nor
        // walked.
        if (::lstat(PathBytes::encode(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
            continue;
        const IgnoredFolderWalk::Findings findings = IgnoredFolderWalk::sensitiveFiles(repository, relativePath);
        if (!findings.sensitive.isEmpty() || !findings.complete)
            return true;
    }
    return false;
}

} // namespace

QStringList NestedRepositoryHoldings::of(const GitCommandRunner& base, const QString& repository, std::stop_token stop)
{
    const GitCommandRunner git = base.forReadOnlyQueries(repository, stop);
    QStringList holdings;
    const auto status = git.run({QStringLiteral("status"), QStringLiteral("--porcelain=v2"), QStringLiteral("-z"),
                                 QStringLiteral("--untracked-files=all"), QStringLiteral("--ignored=matching")},
                                repository, statusTimeout, false, stop);
    // Without a complete status nothing below can vouch for the rest, so this is the only reason
    // given.
    if (!status || status->exitCode != 0 || GitPorcelainParser::statusWarnsOfUnreadFolders(status->standardError))
        return {QStringLiteral("files git could not read")};
    const GitStatusSummary summary = GitPorcelainParser::parseStatus(status->standardOutput);
    if (!summary.changedPaths.isEmpty())
        holdings.append(QStringLiteral("uncommitted changes"));
    if (!summary.untrackedPaths.isEmpty())
        holdings.append(QStringLiteral("untracked files"));
    if (holdsSensitiveIgnoredFiles(repository, summary.ignoredPaths))
        holdings.append(QStringLiteral("ignored files that may be secrets"));

    if (git.succeeds({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                      QStringLiteral("refs/stash")},
                     repository, queryTimeout, stop))
        holdings.append(QStringLiteral("a stash"));

    // Whatever HEAD or a local branch reaches that no remote-tracking ref does. An unborn HEAD
    // fails: no remote holds it either.
    const auto unique = git.run({QStringLiteral("rev-list"), QStringLiteral("-n"), QStringLiteral("1"), QStringLiteral("HEAD"),
                                 QStringLiteral("--branches"), QStringLiteral("--not"), QStringLiteral("--remotes")},
                                repository, queryTimeout, false, stop);
    // A failed run counts as unreached commits. With `-n 1` any output at all means at least one
    // such commit.
    if (!unique || unique->exitCode != 0 || !unique->standardOutput.trimmed().isEmpty())
        holdings.append(QStringLiteral("commits no remote holds"));

    const auto worktrees = git.run({QStringLiteral("worktree"), QStringLiteral("list"), QStringLiteral("--porcelain"), QStringLiteral("-z")},
                                   repository, queryTimeout, false, stop);
    // Only a listing with exactly one worktree, the repository itself, passes; a failed query adds
    // the reason as well.
    if (!worktrees || worktrees->exitCode != 0 || GitPorcelainParser::parseWorktreeList(worktrees->standardOutput).size() != 1)
        holdings.append(QStringLiteral("worktrees of its own"));
    return holdings;
}

QString NestedRepositoryHoldings::described(const QStringList& holdings)
{
    // An empty list gives an empty text, and one reason stands alone; ["a stash", "untracked
    // files", "worktrees of its own"] gives "a stash, untracked files and worktrees of its own".
    if (holdings.size() <= 1)
        return holdings.value(0);
    return holdings.mid(0, holdings.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + holdings.constLast();
}
