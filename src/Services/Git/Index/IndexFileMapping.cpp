// Git index: opens the index file without following a link, maps it and hands it to the reader.
#include "Services/Git/Index/IndexFileMapping.h"

#include "Shared/Foundation/FilePath.h"
#include "Shared/Foundation/PathBytes.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

IndexFileMapping::Found IndexFileMapping::read(const QString& gitDirectory,
                                               const std::function<void(QByteArrayView, const struct stat&)>& read)
{
    const QByteArray path = PathBytes::encode(FilePath::appending(gitDirectory, QStringLiteral("index")));
    // O_NOFOLLOW makes a link at the index's name fail to open instead of being followed, and
    // O_NONBLOCK keeps the open from waiting on a FIFO placed there.
    const int descriptor = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        struct stat folder {};
        // Only ENOENT while the Git directory itself is a folder means no index; any other open
        // error, or a missing or non-folder Git directory, is reported as unmapped.
        const bool indexMissing = errno == ENOENT && ::stat(PathBytes::encode(gitDirectory).constData(), &folder) == 0
            && S_ISDIR(folder.st_mode);
        return indexMissing ? Found::none : Found::unmapped;
    }
    Found found = Found::unmapped;
    struct stat status {};
    // An empty index file is never mapped, so it counts as unmapped rather than none.
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        void* mapped = ::mmap(nullptr, size_t(status.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (mapped != MAP_FAILED) {
            // The view lives only for this call; the reader must copy whatever it keeps.
            read(QByteArrayView(static_cast<const char*>(mapped), qsizetype(status.st_size)), status);
            ::munmap(mapped, size_t(status.st_size));
            found = Found::mapped;
        }
    }
    ::close(descriptor);
    return found;
}
