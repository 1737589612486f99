// Interrupted runs: reads the worktree's ".git" file for its admin folder and compares its entries.
#include "Services/Cleanup/Interrupted/UntouchedByRemoval.h"

#include "Services/Cleanup/RemovalChecks/WorktreeEntries.h"
#include "Shared/Foundation/FilePath.h"
#include "Shared/Foundation/PathBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A linked worktree's ".git" is a small file: "gitdir: <admin folder>".
constexpr qsizetype gitFileLimit = 4096;

bool isFolder(const QString& path)
{
    struct stat status {};
    return ::stat(PathBytes::encode(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool exists(const QString& path)
{
    struct stat status {};
    return ::lstat(PathBytes::encode(path).constData(), &status) == 0;
}

bool adminFolderThere(const QString& worktree)
{
    const QString gitFile = FilePath::appending(worktree, QStringLiteral(".git"));
    const int fd = ::open(PathBytes::encode(gitFile).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    QByteArray text(gitFileLimit, '\0');
    const ssize_t read = ::read(fd, text.data(), text.size());
    ::close(fd);
    if (read <= 0)
        return false;
    text.truncate(read);
    const QByteArray prefix = "gitdir: ";
    if (!text.startsWith(prefix))
        return false;
    const QString admin = PathBytes::decode(text.mid(prefix.size()).trimmed());
    const QString folder = admin.startsWith(QLatin1Char('/')) ? admin : FilePath::appending(worktree, admin);
    return isFolder(folder) && exists(FilePath::appending(folder, QStringLiteral("HEAD")));
}

} // namespace

bool UntouchedByRemoval::holds(const CleanupRunRecord& record)
{
    if (!record.entriesBeforeRemoval || !adminFolderThere(record.worktreePath))
        return false;
    return WorktreeEntries::digest(record.worktreePath) == record.entriesBeforeRemoval;
}
