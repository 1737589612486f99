// Interrupted runs: looks for git's locks and git processes in /proc, and locks older than boot.
#include "Services/Cleanup/Interrupted/GitAtWork.h"

#include "Shared/Foundation/FilePath.h"
#include "Shared/Foundation/PathBytes.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr auto poll = 100ms;

// Absolute paths of the lock files, as git itself places them (a branch's in the common folder).
QStringList lockPaths(const GitCommandRunner& git, const QString& worktree, const QStringList& branches)
{
    QStringList arguments{QStringLiteral("rev-parse"), QStringLiteral("--git-path"), QStringLiteral("index.lock"),
                          QStringLiteral("--git-path"), QStringLiteral("HEAD.lock")};
    for (const QString& branch : branches)
        arguments << QStringLiteral("--git-path") << QStringLiteral("refs/heads/") + branch + QStringLiteral(".lock");
    const auto located = git.run(arguments, worktree, 20s);
    if (!located || located->exitCode != 0)
        return {};
    QStringList paths;
    for (const QByteArray& line : located->standardOutput.split('\n')) {
        if (line.isEmpty())
            continue;
        const QString path = PathBytes::decode(line);
        // Relative to the folder git ran in.
        paths << (path.startsWith(QLatin1Char('/')) ? path : FilePath::appending(worktree, path));
    }
    return paths;
}

std::optional<QString> heldLock(const QStringList& paths)
{
    for (const QString& path : paths) {
        struct stat status {};
        if (::lstat(PathBytes::encode(path).constData(), &status) == 0)
            return path + QStringLiteral(" is held");
    }
    return std::nullopt;
}

// The folder with every link resolved, as the kernel names a process's working folder.
QByteArray resolved(const QString& folder)
{
    char buffer[PATH_MAX];
    if (!::realpath(PathBytes::encode(folder).constData(), buffer))
        return {};
    return QByteArray(buffer);
}

bool inFolder(const QByteArray& path, const QByteArray& folder)
{
    return path == folder || path.startsWith(folder + '/');
}

// Whether an argument of the process names the folder (`git worktree remove <path>` runs from
// the main folder, and its working folder does not tell).
bool namesFolder(const QString& process, const QByteArray& cwd, const QByteArray& folder)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(process));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> arguments = cmdline.readAll().split('\0');
    for (qsizetype at = 1; at < arguments.size(); ++at) {
        const QByteArray& argument = arguments[at];
        if (argument.isEmpty() || argument.startsWith('-'))
            continue;
        const QByteArray path = argument.startsWith('/') ? argument : cwd + '/' + argument;
        char buffer[PATH_MAX];
        if (::realpath(path.constData(), buffer) && QByteArray(buffer) == folder)
            return true;
    }
    return false;
}

// A git process (other than this program's own) whose working folder is the worktree or lies in
// it, or one that names the worktree.
std::optional<QString> gitProcessIn(const QByteArray& folder)
{
    if (folder.isEmpty())
        return std::nullopt;
    const QString own = QString::number(::getpid());
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        (void)entry.toLongLong(&numeric);
        if (!numeric || entry == own)
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(entry));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "git")
            continue;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(QStringLiteral("/proc/%1/cwd").arg(entry).toLatin1().constData(), target, sizeof target);
        if (length <= 0)
            continue;
        const QByteArray cwd(target, length);
        if (inFolder(cwd, folder))
            return QStringLiteral("git (process %1) runs in it").arg(entry);
        if (namesFolder(entry, cwd, folder))
            return QStringLiteral("git (process %1) works on it").arg(entry);
    }
    return std::nullopt;
}

// When the machine last started, from the kernel's "btime" line.
std::optional<qint64> bootSeconds()
{
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : stat.readAll().split('\n')) {
        if (!line.startsWith("btime "))
            continue;
        bool ok = false;
        const qint64 seconds = line.mid(6).trimmed().toLongLong(&ok);
        return ok ? std::optional(seconds) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> GitAtWork::leftOverLock(const GitCommandRunner& git, const QString& worktree, const QStringList& branches)
{
    const auto booted = bootSeconds();
    if (!booted)
        return std::nullopt;
    for (const QString& path : lockPaths(git, worktree, branches)) {
        struct stat status {};
        if (::lstat(PathBytes::encode(path).constData(), &status) == 0 && status.st_mtim.tv_sec < *booted)
            return path;
    }
    return std::nullopt;
}

std::optional<QString> GitAtWork::afterWaiting(const GitCommandRunner& git, const QString& worktree, const QStringList& branches,
                                               std::chrono::milliseconds patience)
{
    const QStringList paths = lockPaths(git, worktree, branches);
    const QByteArray folder = resolved(worktree);
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    for (;;) {
        auto atWork = heldLock(paths);
        if (!atWork)
            atWork = gitProcessIn(folder);
        if (!atWork || std::chrono::steady_clock::now() >= giveUp)
            return atWork;
        std::this_thread::sleep_for(poll);
    }
}
