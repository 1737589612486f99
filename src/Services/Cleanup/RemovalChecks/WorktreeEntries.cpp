// Removal checks: walks a folder's entries by descriptors in byte order.
#include "Services/Cleanup/RemovalChecks/WorktreeEntries.h"

#include "Shared/Foundation/DirectoryNames.h"
#include "Shared/Foundation/PathBytes.h"

#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Each level open holds a descriptor.
constexpr int DepthLimit = 256;

using Visit = std::function<void(const QByteArray&, const struct stat&)>;

// Walks the folder open at `folder` (taken over).
void walkOpen(int folder, const QByteArray& relative, int depth, const Visit& visit)
{
    // fdopendir takes over `folder` only when it succeeds, and closedir then closes it; when it
    // fails the descriptor is still this call's, so it is closed by hand before returning.
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(folder), ::closedir);
    if (!listing) {
        ::close(folder);
        return;
    }
    // An empty result from the listing ends this folder without visiting any of its entries; its
    // descriptor closes with `listing`.
    const auto names = DirectoryNames::sorted(listing.get());
    if (!names)
        return;
    // Owned by `listing`, never closed on its own; names are looked up and opened relative to it,
    // so no call ever names the whole path.
    const int fd = ::dirfd(listing.get());
    for (const QByteArray& name : *names) {
        const QByteArray path = relative.isEmpty() ? name : relative + '/' + name;
        struct stat status {};
        // A link is reported as itself, not what it points to; an entry that has gone or cannot be
        // read is skipped without a visit.
        if (::fstatat(fd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // The top folder's entries are at depth 0: a folder found at depth 255 is visited and
        // entered, but folders at depth 256 are neither visited nor entered, while files there
        // still are.
        if (S_ISDIR(status.st_mode) && depth >= DepthLimit)
            continue;
        // Visited before its contents, so each folder comes ahead of everything beneath it.
        visit(path, status);
        if (!S_ISDIR(status.st_mode))
            continue;
        // O_NOFOLLOW keeps a folder that was swapped for a link since its status was read from
        // being entered; a folder that cannot be opened is skipped with its whole subtree.
        const int child = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0)
            walkOpen(child, path, depth + 1, visit);
    }
}

int openFolder(const QString& folder)
{
    // Links are followed here, so the top folder itself may be reached through one.
    return ::open(PathBytes::encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

bool WorktreeEntries::walk(const QString& folder, const std::function<void(const QByteArray&, const struct stat&)>& visit)
{
    const int fd = openFolder(folder);
    if (fd < 0)
        return false;
    walkOpen(fd, {}, 0, visit);
    return true;
}
