// Git inspection: asks its status, stash, unpushed commits and worktrees; finds nested ones.
#include "Services/Git/Inspection/NestedRepositoryHoldings.h"

#include "Services/Git/GitPorcelainParser.h"
#include "Services/Git/Inspection/IgnoredFileClassifier.h"
#include "Services/Git/Inspection/IgnoredFolderWalk.h"
#include "Services/Git/Inspection/ReadOnlyGitQueries.h"
#include "Shared/Foundation/FilePath.h"
#include "Shared/Foundation/PathBytes.h"

#include <QList>

#include <memory>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr Seconds statusTimeout = 60s;
constexpr Seconds queryTimeout = 20s;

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
        if (::lstat(PathBytes::encode(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
            continue;
        const IgnoredFolderWalk::Findings findings = IgnoredFolderWalk::sensitiveFiles(repository, relativePath);
        if (!findings.found.isEmpty() || !findings.complete)
            return true;
    }
    return false;
}

// The folders beneath `folder` (itself included) that hold an entry named ".git", and whether that
// entry is a folder. A ".git" folder is not entered.
void findRepositories(const QByteArray& folder, QList<std::pair<QByteArray, bool>>& found, int depth = 0)
{
    if (depth > 256)
        return;
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(fd), ::closedir);
    if (!listing) {
        ::close(fd);
        return;
    }
    QList<QByteArray> children;
    while (const dirent* entry = ::readdir(listing.get())) {
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (name == ".git") {
            found.append({folder, entry->d_type == DT_DIR});
            continue;
        }
        if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN)
            children.append(folder + '/' + name.toByteArray());
    }
    listing.reset();
    for (const QByteArray& child : children)
        findRepositories(child, found, depth + 1);
}

} // namespace

bool NestedRepositoryHoldings::anyHeldBeneath(const GitCommandRunner& git, const QString& folder, std::stop_token stop)
{
    QList<std::pair<QByteArray, bool>> repositories;
    findRepositories(PathBytes::encode(folder), repositories);
    for (const auto& [repository, gitFolder] : repositories) {
        if (!gitFolder || !of(git, PathBytes::decode(repository), stop).isEmpty())
            return true;
    }
    return false;
}

QStringList NestedRepositoryHoldings::of(const GitCommandRunner& base, const QString& repository, std::stop_token stop)
{
    const GitCommandRunner git = ReadOnlyGitQueries::runner(base, repository, stop);
    QStringList holdings;
    const auto status = git.run({QStringLiteral("status"), QStringLiteral("--porcelain=v2"), QStringLiteral("-z"),
                                 QStringLiteral("--untracked-files=all"), QStringLiteral("--ignored=matching")},
                                repository, statusTimeout, false, stop);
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
    if (!unique || unique->exitCode != 0 || !unique->standardOutput.trimmed().isEmpty())
        holdings.append(QStringLiteral("commits no remote holds"));

    const auto worktrees = git.run({QStringLiteral("worktree"), QStringLiteral("list"), QStringLiteral("--porcelain"), QStringLiteral("-z")},
                                   repository, queryTimeout, false, stop);
    if (!worktrees || worktrees->exitCode != 0 || GitPorcelainParser::parseWorktreeList(worktrees->standardOutput).size() != 1)
        holdings.append(QStringLiteral("worktrees of its own"));
    return holdings;
}

QString NestedRepositoryHoldings::described(const QStringList& holdings)
{
    if (holdings.size() <= 1)
        return holdings.value(0);
    return holdings.mid(0, holdings.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + holdings.constLast();
}
