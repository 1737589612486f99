// Git: follows the .git file to its admin folder and its "gitdir" and "commondir" back.
#include "Services/Git/WorktreeIdentity.h"

#include "Shared/Foundation/PathBytes.h"

#include <QByteArray>

#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The real path of `path`, as bytes; absent when it does not resolve.
std::optional<QByteArray> realPath(const QByteArray& path)
{
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.constData(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return QByteArray(resolved.get());
}

// A small file's content without its trailing line ends, as git reads ".git", "gitdir" and
// "commondir"; absent when it is not a regular file or cannot be read.
std::optional<QByteArray> readLine(const QByteArray& path)
{
    const int descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    struct stat status {};
    QByteArray content;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        char buffer[4096];
        ssize_t count = 0;
        while (content.size() < 64 * 1024 && (count = ::read(descriptor, buffer, sizeof buffer)) > 0)
            content.append(buffer, count);
        if (count < 0)
            content.clear();
    }
    ::close(descriptor);
    if (content.isEmpty())
        return std::nullopt;
    while (content.endsWith('\n') || content.endsWith('\r'))
        content.chop(1);
    return content;
}

// `path` made absolute against the folder `base`.
QByteArray against(const QByteArray& base, const QByteArray& path)
{
    return path.startsWith('/') ? path : base + '/' + path;
}

// The Git directory a ".git" file names ("gitdir: <path>"), absolute.
std::optional<QByteArray> gitFileTarget(const QByteArray& folder)
{
    static const QByteArray prefix = "gitdir: ";
    const auto line = readLine(folder + "/.git");
    if (!line || !line->startsWith(prefix) || line->size() == prefix.size())
        return std::nullopt;
    return against(folder, line->mid(prefix.size()));
}

bool isFolder(const QByteArray& path)
{
    struct stat status {};
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::optional<QByteArray> commonDirectory(const QByteArray& repositoryRoot)
{
    const QByteArray dotGit = repositoryRoot + "/.git";
    if (isFolder(dotGit))
        return realPath(dotGit);
    if (const auto target = gitFileTarget(repositoryRoot))
        return realPath(*target);
    return realPath(repositoryRoot);
}

QString notListed(const char* why)
{
    return QStringLiteral("This folder is not the worktree Git lists here: ") + QLatin1String(why);
}

} // namespace

std::optional<QString> WorktreeIdentity::mismatch(const GitWorktreeEntry& entry, const QString& repositoryRoot)
{
    if (entry.isMain || entry.isBare)
        return std::nullopt;
    if (entry.isPrunable) {
        const QString listed = QStringLiteral("Git lists this worktree as prunable, yet its folder is still there");
        return entry.prunableReason ? listed + QStringLiteral(" (") + *entry.prunableReason + QStringLiteral(").")
                                    : listed + QLatin1Char('.');
    }

    const QByteArray folder = PathBytes::encode(entry.path);
    // Everything below reads through the path: a link there would pass for the worktree it leads
    // to, and git run in it would change that worktree instead.
    struct stat own {};
    if (::lstat(folder.constData(), &own) == 0 && S_ISLNK(own.st_mode))
        return notListed("its folder is a symbolic link to another place.");
    const auto target = gitFileTarget(folder);
    if (!target)
        return notListed("it has no .git file that links it to a repository.");
    const auto adminFolder = realPath(*target);
    const auto backLink = adminFolder ? readLine(*adminFolder + "/gitdir") : std::nullopt;
    const auto dotGit = realPath(folder + "/.git");
    const auto linkedDotGit = backLink ? realPath(against(*adminFolder, *backLink)) : std::nullopt;
    if (!dotGit || !linkedDotGit || *linkedDotGit != *dotGit)
        return notListed("its .git file names the Git directory of another worktree.");
    const auto common = readLine(*adminFolder + "/commondir");
    const auto folderCommon = common ? realPath(against(*adminFolder, *common)) : std::nullopt;
    const auto repositoryCommon = commonDirectory(PathBytes::encode(repositoryRoot));
    if (!folderCommon || !repositoryCommon || *folderCommon != *repositoryCommon)
        return notListed("it is a worktree of another repository.");
    return std::nullopt;
}

std::optional<QString> WorktreeIdentity::adminFolderNamedIn(const QString& folder)
{
    const auto target = gitFileTarget(PathBytes::encode(folder));
    return target ? std::optional(PathBytes::decode(*target)) : std::nullopt;
}
