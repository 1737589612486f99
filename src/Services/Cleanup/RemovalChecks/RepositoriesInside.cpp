// Which repositories found inside a worktree may go with it, and what the others hold.
#include "Services/Cleanup/RemovalChecks/RepositoriesInside.h"

#include "Services/Git/Inspection/NestedRepositoryHoldings.h"
#include "Shared/Foundation/FilePath.h"
#include "Shared/Foundation/PathBytes.h"

#include <QByteArray>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

constexpr Seconds indexQueryTimeout = 20s;

// The listing of `git ls-files <options> -z -- <folders>` in the worktree, each record decoded;
// folders git's command line could not name are left out.
QStringList listedAmong(const GitCommandRunner& git, const QString& worktreePath, const QStringList& options,
                        const QStringList& folders)
{
    QStringList arguments{QStringLiteral("--literal-pathspecs"), QStringLiteral("ls-files")};
    arguments += options;
    arguments += {QStringLiteral("-z"), QStringLiteral("--")};
    const qsizetype fixed = arguments.size();
    for (const QString& folder : folders) {
        // Git's command line could not name it: it counts as a repository inside.
        if (PathBytes::namedExactlyByQt(folder))
            arguments.append(folder);
    }
    if (arguments.size() == fixed)
        return {};
    const auto listed = git.run(arguments, worktreePath, indexQueryTimeout);
    if (!listed || listed->exitCode != 0)
        return {};
    QStringList records;
    for (const QByteArray& record : listed->standardOutput.split('\0')) {
        if (!record.isEmpty())
            records.append(PathBytes::decode(record));
    }
    return records;
}

// Those of `folders` that the worktree's index holds as gitlinks.
QSet<QString> gitlinksAmong(const GitCommandRunner& git, const QString& worktreePath, const QStringList& folders)
{
    QSet<QString> gitlinks;
    const QSet<QString> wanted(folders.cbegin(), folders.cend());
    for (const QString& record : listedAmong(git, worktreePath, {QStringLiteral("--stage")}, folders)) {
        // "<mode> <object> <stage>\t<path>"
        const qsizetype tab = record.indexOf(QLatin1Char('\t'));
        if (tab < 0 || !record.startsWith(QLatin1String("160000 ")))
            continue;
        const QString path = record.mid(tab + 1);
        if (wanted.contains(path))
            gitlinks.insert(path);
    }
    return gitlinks;
}

// Those of `folders` that git's status names as untracked, not ignored ("vendor/lib/").
QSet<QString> untrackedAmong(const GitCommandRunner& git, const QString& worktreePath, const QStringList& folders)
{
    QSet<QString> untracked;
    for (QString record : listedAmong(git, worktreePath, {QStringLiteral("--others"), QStringLiteral("--exclude-standard")}, folders)) {
        if (record.endsWith(QLatin1Char('/')))
            record.chop(1);
        untracked.insert(record);
    }
    return untracked;
}

bool holdsGitFolder(const QString& repository)
{
    struct stat status {};
    return ::lstat(PathBytes::encode(FilePath::appending(repository, QStringLiteral(".git"))).constData(), &status) == 0
           && S_ISDIR(status.st_mode);
}

} // namespace

RepositoriesInside RepositoriesInside::judged(const GitCommandRunner& git, const QString& worktreePath,
                                              const QStringList& repositories)
{
    RepositoriesInside inside;
    inside.passing = gitlinksAmong(git, worktreePath, repositories);
    QStringList others;
    for (const QString& repository : repositories) {
        if (!inside.passing.contains(repository))
            others.append(repository);
    }
    const QSet<QString> untracked = untrackedAmong(git, worktreePath, others);
    for (const QString& repository : others) {
        const QString folder = FilePath::appending(worktreePath, repository);
        if (untracked.contains(repository) || !PathBytes::namedExactlyByQt(repository) || !holdsGitFolder(folder))
            continue;
        const QStringList held = NestedRepositoryHoldings::of(git, folder);
        if (held.isEmpty()) {
            inside.passing.insert(repository);
            inside.thatGo.append(repository);
        } else {
            inside.holdings.insert(repository, held);
        }
    }
    return inside;
}
