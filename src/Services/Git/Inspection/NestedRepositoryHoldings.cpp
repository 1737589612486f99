// Git inspection: asks its status, stash, commits it did not fetch and worktrees; finds nested ones.
#include "Services/Git/Inspection/NestedRepositoryHoldings.h"

#include "Services/Git/GitPorcelainParser.h"
#include "Services/Git/Inspection/IgnoredFileClassifier.h"
#include "Services/Git/Inspection/IgnoredFolderWalk.h"
#include "Services/Git/Inspection/ReadOnlyGitQueries.h"
#include "Shared/Foundation/FilePath.h"
#include "Shared/Foundation/PathBytes.h"

#include <QList>

#include <cctype>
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

// The commits named at the start of those lines of the file at `path` (".git/shallow",
// ".git/FETCH_HEAD") that hold `marker`; none when it is no regular file or cannot be read.
QList<QByteArray> commitsListedIn(const QString& path, QByteArrayView marker = {})
{
    constexpr qsizetype largestFile = 16 * 1024 * 1024;
    // Not blocking on a FIFO: the repository is outside input.
    const int fd = ::open(PathBytes::encode(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray content;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= largestFile) {
        char buffer[65536];
        ssize_t count = 0;
        while (content.size() <= largestFile && (count = ::read(fd, buffer, sizeof buffer)) > 0)
            content.append(buffer, count);
        if (count < 0)
            content.clear();
    }
    ::close(fd);
    QList<QByteArray> commits;
    for (const QByteArray& line : content.split('\n')) {
        qsizetype length = 0;
        while (length < line.size() && std::isxdigit(static_cast<unsigned char>(line[length])))
            ++length;
        if ((length == 40 || length == 64) && (length == line.size() || line[length] == '\t' || line[length] == ' ')
            && line.contains(marker))
            commits.append(line.left(length));
    }
    return commits;
}

// The tags a remote's fetch keeps by name (`remote.<name>.fetch` = "+refs/tags/v1.0:refs/tags/v1.0",
// as `git clone --branch v1.0 --single-branch` or `--depth` sets it), as patterns of
// `git for-each-ref`. Other destinations are left out: those under refs/remotes are asked
// anyway, and a local branch is the user's whatever a setting fetches into it.
QStringList tagsFetchesKeep(const GitCommandRunner& git, const QString& repository, std::stop_token stop)
{
    const auto settings = git.run({QStringLiteral("config"), QStringLiteral("--null"), QStringLiteral("--get-regexp"),
                                   QStringLiteral("^remote\\..*\\.fetch$")},
                                  repository, queryTimeout, false, stop);
    QStringList patterns;
    if (!settings || settings->exitCode != 0)
        return patterns;
    // "<key>\n<value>\0" each; a value is "[+]<source>:<destination>", "^<source>" excludes.
    for (const QByteArray& record : settings->standardOutput.split('\0')) {
        const QByteArray value = record.mid(record.indexOf('\n') + 1).trimmed();
        const qsizetype colon = value.indexOf(':');
        if (value.startsWith('^') || colon < 0)
            continue;
        const QByteArray destination = value.mid(colon + 1);
        // A pattern ("refs/tags/*") names no tag: the tags made here match it too.
        if (destination.startsWith("refs/tags/") && destination.size() > 10 && !destination.contains('*'))
            patterns.append(PathBytes::decode(destination));
    }
    return patterns;
}

// What the repository is known to have fetched besides its remote-tracking refs, as lines
// "^<commit>" for `git rev-list --stdin`: the tags of `tagsFetchesKeep`, the shallow boundary
// (".git/shallow", whose commits only a fetch brings) and the commits of the last fetch
// ("FETCH_HEAD", which `git fetch <url> <commit>` followed by `git checkout FETCH_HEAD` leaves).
// A commit made on top of any of these is not among them.
QByteArray fetchedCommitsExcluded(const GitCommandRunner& git, const QString& repository, std::stop_token stop)
{
    const QString gitFolder = FilePath::appending(repository, QStringLiteral(".git"));
    QList<QByteArray> commits = commitsListedIn(FilePath::appending(gitFolder, QStringLiteral("shallow")));
    // Only what came from an address: `git pull . topic` lists the repository's own commits.
    commits += commitsListedIn(FilePath::appending(gitFolder, QStringLiteral("FETCH_HEAD")), "://");
    if (const QStringList tags = tagsFetchesKeep(git, repository, stop); !tags.isEmpty()) {
        const auto listed = git.run(QStringList{QStringLiteral("for-each-ref"), QStringLiteral("--format=%(objectname)")} + tags,
                                    repository, queryTimeout, false, stop);
        if (listed && listed->exitCode == 0)
            commits += listed->standardOutput.split('\n');
    }
    QByteArray lines;
    for (const QByteArray& commit : commits) {
        if (!commit.isEmpty())
            lines += '^' + commit + '\n';
    }
    return lines;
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

    // Whatever HEAD or a local branch reaches that neither a remote-tracking ref nor what the
    // repository otherwise fetched does: a clone pinned at a release (`git clone --depth 1
    // --branch v1.0`) has no remote-tracking ref at all. An unborn HEAD fails: no remote holds it
    // either.
    const auto unique = git.runCheckedWithInput({QStringLiteral("rev-list"), QStringLiteral("-n"), QStringLiteral("1"),
                                                 QStringLiteral("--stdin"), QStringLiteral("HEAD"), QStringLiteral("--branches"),
                                                 QStringLiteral("--not"), QStringLiteral("--remotes")},
                                                fetchedCommitsExcluded(git, repository, stop), repository, queryTimeout, stop);
    if (!unique || !unique->standardOutput.trimmed().isEmpty())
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
