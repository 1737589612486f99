// Interrupted runs: tells gone from out of reach by git's worktree listing and device numbers.
#include "Services/Cleanup/Interrupted/RecordedWorktreePresence.h"

#include "Services/Git/GitPorcelainParser.h"
#include "Shared/Foundation/PathBytes.h"
#include "Shared/Foundation/StandardizedPath.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

using namespace std::chrono_literals;

std::optional<qint64> folderDevice(const QString& path)
{
    struct stat status {};
    if (::stat(PathBytes::encode(path).constData(), &status) != 0)
        return std::nullopt;
    return static_cast<qint64>(status.st_dev);
}

RecordedWorktreePresence recordedWorktreePresence(const GitCommandRunner& git, const QString& repositoryRoot,
                                                  const QString& worktreePath, std::optional<qint64> device)
{
    const QFileInfo folder(worktreePath);
    if (folder.isDir() && QFileInfo::exists(QDir(worktreePath).filePath(QStringLiteral(".git"))))
        return RecordedWorktreePresence::here;
    // Without its repository git cannot tell: both may be on the drive that is away.
    if (!QFileInfo(repositoryRoot).isDir())
        return RecordedWorktreePresence::outOfReach;
    const auto listing = git.run({QStringLiteral("worktree"), QStringLiteral("list"), QStringLiteral("--porcelain"),
                                  QStringLiteral("-z")},
                                 repositoryRoot, 20s);
    if (!listing || listing->exitCode != 0)
        return RecordedWorktreePresence::outOfReach;
    const QString wanted = StandardizedPath::of(worktreePath);
    for (const GitWorktreeEntry& entry : GitPorcelainParser::parseWorktreeList(listing->standardOutput)) {
        if (StandardizedPath::of(entry.path) != wanted)
            continue;
        // A locked worktree is one its owner keeps on a drive that comes and goes; git itself
        // never prunes it. Prunable alone is not enough either: git says so of every worktree
        // whose folder it cannot see, also of one whose drive is not mounted. Only a folder
        // missing from a parent that is there, on the file system the worktree was on (an empty
        // mount point is on another), was taken away.
        const auto parentDevice = folderDevice(QFileInfo(wanted).path());
        const bool parentThere = parentDevice && (!device || *device == *parentDevice);
        if (entry.isPrunable && !entry.isLocked && !folder.exists() && parentThere)
            return RecordedWorktreePresence::gone;
        return RecordedWorktreePresence::outOfReach;
    }
    return RecordedWorktreePresence::gone;
}
