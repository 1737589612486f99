// Git discovery: reads listings with getdents64, one depth at a time, threads side by side.
#include "Services/Git/Discovery/RepositoryDiscoveryService.h"

#include "Shared/Foundation/ParallelWork.h"
#include "Shared/Foundation/PathBytes.h"
#include "Shared/Foundation/StandardizedPath.h"

#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A depth with fewer folders than this per thread is not worth starting a thread for.
constexpr std::size_t FoldersPerThread = 16;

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

// A folder's listing as read with getdents64: which visible sub-folders it has (their names; the
// visit makes them paths) and whether it holds an entry named ".git". Reading the records
// ourselves spares the status call per folder that asking for ".git" would take, and the extra
// calls of a directory stream.
struct Listing {
    std::vector<std::string> childFolders;
    bool hasGitEntry = false;
};

// Reads the listing of the folder open at `folder`. False when it could not be read to its end;
// what was read is kept.
bool readListing(int folder, Listing& listing)
{
    alignas(dirent64) static thread_local char buffer[32 * 1024];
    while (true) {
        const ssize_t bytes = ::getdents64(folder, buffer, sizeof buffer);
        if (bytes == 0)
            return true;
        if (bytes < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t offset = 0; offset < bytes;) {
            const auto* child = reinterpret_cast<const dirent64*>(buffer + offset);
            offset += child->d_reclen;
            const char* name = child->d_name;
            if (name[0] != '.') {
                unsigned char type = child->d_type;
                if (type == DT_UNKNOWN) {
                    struct stat status {};
                    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                        continue;
                    type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISLNK(status.st_mode) ? DT_LNK : DT_REG;
                }
                if (type == DT_DIR && !isSkippedName(name))
                    listing.childFolders.emplace_back(name);
            } else if (std::strcmp(name, ".git") == 0 && !listing.hasGitEntry) {
                // The test follows links: a link to nothing marks no repository.
                struct stat status {};
                const unsigned char type = child->d_type;
                listing.hasGitEntry = (type != DT_LNK && type != DT_UNKNOWN) || ::fstatat(folder, name, &status, 0) == 0;
            }
        }
    }
}

// Looks at one folder: whether it holds ".git" and, when `listed`, which sub-folders it has.
Listing visitFolder(const std::string& path, bool listed)
{
    Listing listing;
    // Opening follows symbolic links (a root may be a link to a folder) and fails for anything
    // that is not a folder. A folder that may be searched but not read is still tested for
    // ".git"; it just cannot be listed.
    const int folder = ::open(path.c_str(), (listed ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (folder >= 0) {
        // A listing read to its end answers for ".git" too.
        if (!(listed && readListing(folder, listing)) && !listing.hasGitEntry) {
            struct stat status {};
            listing.hasGitEntry = ::fstatat(folder, ".git", &status, 0) == 0;
        }
        ::close(folder);
        // Made here, where folders are looked at side by side, rather than where the findings
        // are taken one after another.
        for (std::string& child : listing.childFolders)
            child = childPath(path, child.c_str());
        return listing;
    }
    struct stat status {};
    if (errno == ENOENT || errno == ENOTDIR || ::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return listing;
    listing.hasGitEntry = ::stat(childPath(path, ".git").c_str(), &status) == 0;
    return listing;
}

} // namespace

QStringList RepositoryDiscoveryService::scanForRepositories(const QString& root, int maxDepth, std::size_t threads)
{
    QStringList repositories;
    // The walk goes one depth at a time: the folders of a depth are visited side by side, and
    // their findings are taken in the order of the folders, which is the order of a queue.
    std::vector<std::string> level{PathBytes::encode(StandardizedPath::of(root)).toStdString()};
    std::vector<Listing> listings;
    for (int depth = 0; !level.empty(); ++depth) {
        const bool listed = depth < maxDepth;
        listings.assign(level.size(), Listing{});
        const std::size_t walkers = std::min(std::max<std::size_t>(threads, 1),
                                             (level.size() + FoldersPerThread - 1) / FoldersPerThread);
        runInParallel(level.size(), walkers, [&](std::size_t index) { listings[index] = visitFolder(level[index], listed); });

        std::vector<std::string> next;
        for (std::size_t index = 0; index < level.size(); ++index) {
            Listing& listing = listings[index];
            if (listing.hasGitEntry) {
                repositories.append(PathBytes::decode(QByteArray::fromStdString(level[index])));
                continue;
            }
            std::ranges::move(listing.childFolders, std::back_inserter(next));
        }
        level = std::move(next);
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
