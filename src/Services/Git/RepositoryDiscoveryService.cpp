#include "Services/Git/RepositoryDiscoveryService.h"

#include "Shared/Foundation/StandardizedPath.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct WalkEntry {
    std::string path;
    int depth = 0;
};

bool isSkippedName(std::string_view name)
{
    return std::ranges::find(RepositoryDiscoveryService::skippedDirectoryNames, name)
           != RepositoryDiscoveryService::skippedDirectoryNames.end();
}

std::string childPath(const std::string& parent, const char* name)
{
    std::string path;
    path.reserve(parent.size() + std::strlen(name) + 1);
    path = parent;
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path.append(name);
    return path;
}

// Queues the folder's visible sub-folders. The listing's entry types tell folders from links, so
// a child costs a status call only on file systems that leave the type open.
void queueChildren(int folder, const WalkEntry& entry, std::deque<WalkEntry>& queue)
{
    DIR* listing = ::fdopendir(folder);
    if (!listing) {
        ::close(folder);
        return;
    }
    while (const dirent* child = ::readdir(listing)) {
        const char* name = child->d_name;
        // Hidden entries are never entered ("." and ".." among them).
        if (name[0] == '.')
            continue;
        unsigned char type = child->d_type;
        if (type == DT_UNKNOWN) {
            struct stat status {};
            if (::fstatat(::dirfd(listing), name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISLNK(status.st_mode) ? DT_LNK : DT_REG;
        }
        if (type != DT_DIR || isSkippedName(name))
            continue;
        queue.push_back({childPath(entry.path, name), entry.depth + 1});
    }
    ::closedir(listing);
}

} // namespace

QStringList RepositoryDiscoveryService::scanForRepositories(const QString& root, int maxDepth)
{
    QStringList repositories;
    std::deque<WalkEntry> queue;
    queue.push_back({QFile::encodeName(StandardizedPath::of(root)).toStdString(), 0});

    while (!queue.empty()) {
        const WalkEntry entry = std::move(queue.front());
        queue.pop_front();
        const bool listed = entry.depth < maxDepth;
        // Opening follows symbolic links (a root may be a link to a folder) and fails for
        // anything that is not a folder. A folder that may be searched but not read is still
        // tested for ".git"; it just cannot be listed.
        int folder = ::open(entry.path.c_str(), (listed ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
        bool hasGitEntry = false;
        if (folder >= 0) {
            struct stat status {};
            hasGitEntry = ::fstatat(folder, ".git", &status, 0) == 0;
        } else {
            struct stat status {};
            if (errno == ENOENT || errno == ENOTDIR || ::stat(entry.path.c_str(), &status) != 0
                || !S_ISDIR(status.st_mode))
                continue;
            hasGitEntry = ::stat(childPath(entry.path, ".git").c_str(), &status) == 0;
        }

        if (hasGitEntry) {
            repositories.append(QFile::decodeName(QByteArray::fromStdString(entry.path)));
        } else if (listed && folder >= 0) {
            queueChildren(folder, entry, queue);
            folder = -1; // closed with its listing
        }
        if (folder >= 0)
            ::close(folder);
    }
    return repositories;
}

QStringList RepositoryDiscoveryService::discoverRepositories(const QStringList& roots, int maxDepth,
                                                             std::stop_token stop) const
{
    QStringList repositories;
    QSet<QString> seen;
    for (const QString& root : roots) {
        if (stop.stop_requested())
            break;
        for (const QString& repository : scanForRepositories(root, maxDepth)) {
            const QString key = StandardizedPath::of(repository);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            repositories.append(repository);
        }
    }
    return repositories;
}
