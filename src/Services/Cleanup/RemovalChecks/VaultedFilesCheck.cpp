// Removal checks: compares each file with its copy byte for byte and lists archived folders again.
#include "Services/Cleanup/RemovalChecks/VaultedFilesCheck.h"

#include "Shared/Foundation/DirectoryNames.h"
#include "Shared/Foundation/LinkText.h"
#include "Shared/Foundation/PathBytes.h"

#include <QDir>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An open file descriptor, closed when it goes.
struct Descriptor {
    int value = -1;
    explicit Descriptor(int descriptor) : value(descriptor) {}
    ~Descriptor()
    {
        if (value >= 0)
            ::close(value);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

enum class Comparison { same, differs, gone };

bool sameBytes(int first, int second)
{
    constexpr qsizetype chunk = 64 * 1024;
    QByteArray a(chunk, '\0');
    QByteArray b(chunk, '\0');
    for (;;) {
        const ssize_t readA = ::read(first, a.data(), size_t(chunk));
        if (readA < 0)
            return false;
        // The second file is read to the same length, however the kernel splits the reads.
        ssize_t readB = 0;
        while (readB < readA) {
            const ssize_t more = ::read(second, b.data() + readB, size_t(readA - readB));
            if (more <= 0)
                return false;
            readB += more;
        }
        if (readA == 0) {
            char extra = 0;
            return ::read(second, &extra, 1) == 0;
        }
        if (std::memcmp(a.constData(), b.constData(), size_t(readA)) != 0)
            return false;
    }
}

// The file at `source` against its copy at `stored`, a link on either side never followed: a
// link by its text, a file by its bytes; a file that became a link differs.
Comparison compare(const QByteArray& source, const QByteArray& stored)
{
    struct stat copy {};
    if (::lstat(stored.constData(), &copy) != 0)
        return Comparison::differs;
    if (S_ISLNK(copy.st_mode)) {
        struct stat original {};
        if (::lstat(source.constData(), &original) != 0)
            return errno == ENOENT || errno == ENOTDIR ? Comparison::gone : Comparison::differs;
        const auto was = LinkText::of(stored);
        const auto is = S_ISLNK(original.st_mode) ? LinkText::of(source) : std::nullopt;
        return was && is && *was == *is ? Comparison::same : Comparison::differs;
    }
    if (!S_ISREG(copy.st_mode))
        return Comparison::differs;

    // Non-blocking, so that a pipe put in the file's place cannot hold the run.
    const Descriptor original(::open(source.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    if (original.value < 0)
        return errno == ENOENT || errno == ENOTDIR ? Comparison::gone : Comparison::differs;
    struct stat now {};
    if (::fstat(original.value, &now) != 0 || !S_ISREG(now.st_mode) || now.st_size != copy.st_size)
        return Comparison::differs;
    const Descriptor kept(::open(stored.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (kept.value < 0)
        return Comparison::differs;
    return sameBytes(original.value, kept.value) ? Comparison::same : Comparison::differs;
}

// Adds to `found` every file and link beneath the folder `relativePath` of the worktree, named as
// the vault names them; a folder that cannot be listed is named itself. Links are never followed.
void addFilesBeneath(const QString& worktree, const QString& relativePath, QStringList& found)
{
    const QByteArray path = PathBytes::encode(worktree + QLatin1Char('/') + relativePath);
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(path.constData()), ::closedir);
    const auto names = listing ? DirectoryNames::sorted(listing.get()) : std::nullopt;
    if (!names) {
        if (errno != ENOENT)
            found.append(relativePath);
        return;
    }
    for (const QByteArray& name : *names) {
        const QString child = relativePath + QLatin1Char('/') + PathBytes::decode(name);
        struct stat status {};
        if (::lstat(PathBytes::encode(worktree + QLatin1Char('/') + child).constData(), &status) != 0)
            continue;
        if (S_ISDIR(status.st_mode))
            addFilesBeneath(worktree, child, found);
        else if (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode))
            found.append(child);
    }
}

} // namespace

QStringList VaultedFilesCheck::changedSinceArchived(const QString& worktree, const std::vector<RecoveryVaultEntry>& archived,
                                                    const QList<IgnoredEntry>& filesToArchive)
{
    QSet<QString> changed;
    QSet<QString> copied;
    for (const RecoveryVaultEntry& entry : archived) {
        const QString relativePath = QDir::cleanPath(entry.relativePath);
        copied.insert(relativePath);
        const QByteArray source = PathBytes::encode(worktree + QLatin1Char('/') + relativePath);
        if (compare(source, PathBytes::encode(entry.storedPath)) == Comparison::differs)
            changed.insert(relativePath);
    }
    for (const IgnoredEntry& folder : filesToArchive) {
        if (!folder.isDirectory)
            continue;
        const QString relativePath = QDir::cleanPath(folder.relativePath);
        struct stat status {};
        if (::lstat(PathBytes::encode(worktree + QLatin1Char('/') + relativePath).constData(), &status) != 0)
            continue;
        // Something else in the folder's place: the vault holds none of it.
        if (!S_ISDIR(status.st_mode)) {
            changed.insert(relativePath);
            continue;
        }
        QStringList beneath;
        addFilesBeneath(worktree, relativePath, beneath);
        for (const QString& path : beneath) {
            if (!copied.contains(path))
                changed.insert(path);
        }
    }
    QStringList sorted(changed.cbegin(), changed.cend());
    sorted.sort();
    return sorted;
}
