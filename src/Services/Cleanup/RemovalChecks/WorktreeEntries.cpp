// Removal checks: walks a folder's entries by descriptors in byte order and digests their names.
#include "Services/Cleanup/RemovalChecks/WorktreeEntries.h"

#include "Shared/Foundation/DirectoryNames.h"
#include "Shared/Foundation/PathBytes.h"

#include <QCryptographicHash>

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
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(folder), ::closedir);
    if (!listing) {
        ::close(folder);
        return;
    }
    const auto names = DirectoryNames::sorted(listing.get());
    if (!names)
        return;
    const int fd = ::dirfd(listing.get());
    for (const QByteArray& name : *names) {
        const QByteArray path = relative.isEmpty() ? name : relative + '/' + name;
        struct stat status {};
        if (::fstatat(fd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(status.st_mode) && depth >= DepthLimit)
            continue;
        visit(path, status);
        if (!S_ISDIR(status.st_mode))
            continue;
        const int child = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0)
            walkOpen(child, path, depth + 1, visit);
    }
}

int openFolder(const QString& folder)
{
    return ::open(PathBytes::encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

void WorktreeEntries::walk(const QString& folder, const std::function<void(const QByteArray&, const struct stat&)>& visit)
{
    const int fd = openFolder(folder);
    if (fd >= 0)
        walkOpen(fd, {}, 0, visit);
}

std::optional<QString> WorktreeEntries::digest(const QString& folder)
{
    const int fd = openFolder(folder);
    if (fd < 0)
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    walkOpen(fd, {}, 0, [&](const QByteArray& relative, const struct stat& status) {
        const char type = S_ISDIR(status.st_mode) ? 'd' : S_ISLNK(status.st_mode) ? 'l' : S_ISREG(status.st_mode) ? 'f' : 'o';
        hash.addData(QByteArrayView(&type, 1));
        hash.addData(relative);
        hash.addData(QByteArrayView("\0", 1));
    });
    return QString::fromLatin1(hash.result().toHex());
}
