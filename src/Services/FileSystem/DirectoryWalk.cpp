#include "Services/FileSystem/DirectoryWalk.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <deque>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each listing is read whole before its entries are visited, at least this much at a time.
constexpr std::size_t ListingChunk = 32 * 1024;
// Deep trees would otherwise hold one descriptor per level; beyond this many, the shallowest
// open folders are closed and opened again by path when the walk returns to them.
constexpr int MaxOpenFolders = 64;

struct Frame {
    int fd = -1; // -1 while parked
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<char> listing; // raw directory records; its size is the buffer's capacity
    std::size_t listingSize = 0;
    std::size_t offset = 0;
    int child = -1; // the top-level child this folder lies in; -1 for the root
    bool unreadableReported = false;
};

class Walker {
public:
    explicit Walker(std::stop_token stop) : m_stop(std::move(stop)) {}
    ~Walker()
    {
        for (std::size_t index = 0; index < m_depth; ++index)
            closeFrame(m_frames[index]);
    }

    bool run(int rootFd, const QByteArray& rootPath)
    {
        struct stat status {};
        if (::fstat(rootFd, &status) != 0) {
            ::close(rootFd);
            report(std::string(rootPath.constData(), rootPath.size()));
            return true;
        }
        m_rootDevice = status.st_dev;
        push(rootFd, std::string(rootPath.constData(), rootPath.size()), status, -1);

        while (m_depth > 0) {
            Frame& frame = m_frames[m_depth - 1];
            if (frame.offset >= frame.listingSize) {
                pop();
                continue;
            }
            const auto* record = reinterpret_cast<const dirent64*>(frame.listing.data() + frame.offset);
            frame.offset += record->d_reclen;
            const char* name = record->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            if (m_stop.stop_requested())
                return false;
            if (frame.fd < 0 && !reopen(frame)) {
                frame.offset = frame.listingSize;
                continue;
            }
            visit(frame, name, record->d_type);
        }
        return true;
    }

    DirectoryWalk::Totals totals;

private:
    void visit(Frame& frame, const char* name, unsigned char type)
    {
        if (std::strcmp(name, ".git") == 0)
            totals.holdsGitRepository = true;
        if (type == DT_LNK)
            return;
        if (type == DT_DIR) {
            enterFolder(frame, name);
            return;
        }
        struct stat status {};
        if (::fstatat(frame.fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                return; // removed since the listing
            // An entry that cannot be read counts as a file of no size; its folder is reported.
            reportOnce(frame);
            status = {};
            status.st_dev = m_rootDevice;
            count(frame, name, status, false);
            return;
        }
        if (S_ISLNK(status.st_mode))
            return;
        if (S_ISDIR(status.st_mode)) {
            enterFolder(frame, name);
            return;
        }
        count(frame, name, status, false);
    }

    void enterFolder(Frame& frame, const char* name)
    {
        const int fd = ::openat(frame.fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat status {};
        if (fd < 0) {
            const int error = errno;
            if (error == ENOENT)
                return;
            if (::fstatat(frame.fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT)
                    return;
                status = {};
                status.st_dev = m_rootDevice;
                status.st_mode = S_IFDIR;
            }
            if (S_ISLNK(status.st_mode))
                return; // replaced by a link since the listing
            if (!S_ISDIR(status.st_mode)) {
                count(frame, name, status, false);
                return;
            }
            if (count(frame, name, status, true) != Cut)
                report(joined(frame.path, name));
            return;
        }
        if (::fstat(fd, &status) != 0) {
            ::close(fd);
            report(joined(frame.path, name));
            return;
        }
        const int child = count(frame, name, status, true);
        if (child == Cut) {
            ::close(fd);
            return;
        }
        push(fd, joined(frame.path, name), status, child);
    }

    static constexpr int Cut = -2;

    // Adds one entry to the totals and to its top-level child; returns the index of that child,
    // or Cut when the entry lies on another device and is left out with everything beneath it.
    int count(const Frame& frame, const char* name, const struct stat& status, bool isDirectory)
    {
        if (status.st_dev != m_rootDevice)
            return Cut;
        const qint64 bytes = static_cast<qint64>(status.st_blocks) * 512;
        totals.totalBytes += bytes;
        if (!isDirectory)
            ++totals.fileCount;
        if (frame.child >= 0) {
            totals.children[static_cast<std::size_t>(frame.child)].bytes += bytes;
            return frame.child;
        }
        totals.children.push_back({QByteArray(name), bytes, isDirectory});
        return static_cast<int>(totals.children.size() - 1);
    }

    void push(int fd, std::string path, const struct stat& status, int child)
    {
        if (m_depth == m_frames.size())
            m_frames.emplace_back();
        Frame& frame = m_frames[m_depth++];
        frame.fd = fd;
        frame.path = std::move(path);
        frame.device = status.st_dev;
        frame.inode = status.st_ino;
        frame.child = child;
        frame.unreadableReported = false;
        ++m_openFolders;
        if (!readListing(frame)) {
            frame.listingSize = 0;
            reportOnce(frame);
        }
        if (m_openFolders > MaxOpenFolders)
            park();
    }

    void pop()
    {
        closeFrame(m_frames[--m_depth]);
        if (m_firstOpen > m_depth)
            m_firstOpen = m_depth;
    }

    // Closes the shallowest open folder; the walk opens it again by path when it gets back there.
    void park()
    {
        Frame& frame = m_frames[m_firstOpen++];
        closeFrame(frame);
    }

    bool reopen(Frame& frame)
    {
        const int fd = ::open(frame.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat status {};
        if (fd >= 0 && ::fstat(fd, &status) == 0 && status.st_dev == frame.device && status.st_ino == frame.inode) {
            frame.fd = fd;
            ++m_openFolders;
            m_firstOpen = m_depth - 1;
            return true;
        }
        // Moved or replaced while the walk was deeper down: what is left of it is not counted.
        if (fd >= 0)
            ::close(fd);
        reportOnce(frame);
        return false;
    }

    void closeFrame(Frame& frame)
    {
        if (frame.fd >= 0) {
            ::close(frame.fd);
            frame.fd = -1;
            --m_openFolders;
        }
    }

    static bool readListing(Frame& frame)
    {
        frame.listingSize = 0;
        frame.offset = 0;
        for (;;) {
            if (frame.listing.size() - frame.listingSize < ListingChunk)
                frame.listing.resize(std::max(frame.listing.size() * 2, 2 * ListingChunk));
            const ssize_t read = ::getdents64(frame.fd, frame.listing.data() + frame.listingSize,
                                              frame.listing.size() - frame.listingSize);
            if (read == 0)
                return true;
            if (read < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            frame.listingSize += static_cast<std::size_t>(read);
        }
    }

    void reportOnce(Frame& frame)
    {
        if (frame.unreadableReported)
            return;
        frame.unreadableReported = true;
        report(frame.path);
    }

    void report(const std::string& path)
    {
        totals.unreadablePaths.append(QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size()))));
    }

    static std::string joined(const std::string& folder, const char* name)
    {
        std::string path;
        path.reserve(folder.size() + 1 + std::strlen(name));
        path = folder;
        if (path.empty() || path.back() != '/')
            path += '/';
        path += name;
        return path;
    }

    std::stop_token m_stop;
    dev_t m_rootDevice = 0;
    std::deque<Frame> m_frames; // references stay valid as frames are added
    std::size_t m_depth = 0;
    std::size_t m_firstOpen = 0; // frames below this index are parked
    int m_openFolders = 0;
};

} // namespace

Result<DirectoryWalk::Totals> DirectoryWalk::run(int rootFd, const QByteArray& rootPath, std::stop_token stop)
{
    Walker walker(std::move(stop));
    if (!walker.run(rootFd, rootPath))
        return std::unexpected(Failure::cancellation());
    return std::move(walker.totals);
}
