#include "Services/FileSystem/DirectoryWalk.h"

#include <QFile>

#include <functional>
#include <memory>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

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
// A thread walks this many entries alone before it hands folders to other threads, so sizing a
// small folder starts none.
constexpr std::uint64_t EntriesBeforeHandingOver = 256;

// Where an entry comes in a walk by one thread, depth first in listing order: the ordinal of the
// entry in each listing on the way down. Reports are put in this order, so a walk split over
// threads reports what one thread would, in the same order.
using WalkOrder = std::vector<std::uint32_t>;

struct Frame {
    int fd = -1; // -1 while parked
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<char> listing; // raw directory records; its size is the buffer's capacity
    std::size_t listingSize = 0;
    std::size_t offset = 0;
    std::uint32_t entry = 0; // ordinal of the record being visited
    int child = -1;          // the top-level child this folder lies in; -1 for the root
    bool unreadableReported = false;
};

// A folder that one thread found and another walks: open, counted, not yet listed.
struct Task {
    int fd = -1;
    std::string path;
    struct stat status {};
    int child = -1;
    WalkOrder order;
};

struct Report {
    WalkOrder order;
    std::string path;
};

// What the threads of one walk share: the folders handed over, and who is free to take them.
// A thread hands a folder over only while another one would otherwise wait, so a large tree keeps
// every thread busy to the end.
class SharedWalk {
public:
    SharedWalk(std::size_t threads, std::stop_token stop, dev_t rootDevice)
        : stop(std::move(stop)), rootDevice(rootDevice), m_maxHelpers(threads > 1 ? threads - 1 : 0)
    {
        refreshAvailable();
    }

    ~SharedWalk()
    {
        for (Task& task : m_queue)
            ::close(task.fd);
    }

    const std::stop_token stop;
    const dev_t rootDevice;

    // Cheap and approximate: whether a hand-over would find a thread to take it.
    bool wantsTask() const { return m_available.load(std::memory_order_relaxed) > 0; }

    // Hands `task` to a waiting thread, or to a new one while fewer than the limit run. False
    // (and `task` untouched) when every thread is busy after all, or no thread could be started.
    bool offer(Task& task, const std::function<bool(Task&)>& startHelper)
    {
        std::unique_lock lock(m_mutex);
        if (m_idle > m_queue.size()) {
            m_queue.push_back(std::move(task));
            refreshAvailable();
            m_changed.notify_one();
            return true;
        }
        if (m_started >= m_maxHelpers)
            return false;
        ++m_started;
        ++m_busy;
        refreshAvailable();
        lock.unlock();
        if (startHelper(task))
            return true;
        lock.lock();
        --m_started;
        --m_busy;
        m_maxHelpers = m_started;
        refreshAvailable();
        return false;
    }

    // Called by a thread that has finished its folder: waits for another, or returns false when
    // no thread walks any more and none is waiting to be walked.
    bool take(Task& task)
    {
        std::unique_lock lock(m_mutex);
        --m_busy;
        ++m_idle;
        refreshAvailable();
        if (m_busy == 0 && m_queue.empty()) {
            m_done = true;
            m_changed.notify_all();
        }
        m_changed.wait(lock, [&] { return m_done || !m_queue.empty(); });
        --m_idle;
        if (m_queue.empty()) {
            refreshAvailable();
            return false;
        }
        task = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_busy;
        refreshAvailable();
        return true;
    }

private:
    void refreshAvailable()
    {
        const auto free = static_cast<long>(m_maxHelpers - m_started) + static_cast<long>(m_idle)
                        - static_cast<long>(m_queue.size());
        m_available.store(free, std::memory_order_relaxed);
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Task> m_queue;
    std::size_t m_maxHelpers;
    std::size_t m_started = 0;
    std::size_t m_idle = 0;
    std::size_t m_busy = 1; // the thread that walks the root
    bool m_done = false;
    std::atomic<long> m_available{0};
};

// One thread's part of a walk: depth first through each folder it is given, handing folders to
// other threads while they are free. Keeps totals of its own, added up when the walk ends.
class Walker {
public:
    Walker(SharedWalk& shared, std::function<bool(Task&)> startHelper)
        : m_shared(shared), m_startHelper(std::move(startHelper))
    {
    }
    ~Walker() { closeAll(); }

    // Walks the root: its entries become the top-level children. False when cancelled.
    bool runRoot(int rootFd, const std::string& rootPath, const struct stat& status)
    {
        m_order.clear();
        push(rootFd, rootPath, status, -1);
        return walk();
    }

    bool runTask(Task& task)
    {
        m_order = std::move(task.order);
        const int fd = task.fd;
        task.fd = -1;
        push(fd, std::move(task.path), task.status, task.child);
        return walk();
    }

    qint64 totalBytes = 0;
    qint64 fileCount = 0;
    bool holdsGitRepository = false;
    bool leftOutOtherDevices = false;
    std::vector<DirectoryWalk::Child> children; // the root's thread only
    std::vector<qint64> childBytes;             // by top-level child, for the other threads
    std::vector<Report> reports;

private:
    bool walk()
    {
        while (m_depth > 0) {
            Frame& frame = m_frames[m_depth - 1];
            if (frame.offset >= frame.listingSize) {
                pop();
                continue;
            }
            const auto* record = reinterpret_cast<const dirent64*>(frame.listing.data() + frame.offset);
            frame.offset += record->d_reclen;
            ++frame.entry;
            const char* name = record->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            ++m_visited;
            if (m_shared.stop.stop_requested()) {
                closeAll();
                return false;
            }
            if (frame.fd < 0 && !reopen(frame)) {
                frame.offset = frame.listingSize;
                continue;
            }
            visit(frame, name, record->d_type);
        }
        return true;
    }

    void visit(Frame& frame, const char* name, unsigned char type)
    {
        if (std::strcmp(name, ".git") == 0)
            holdsGitRepository = true;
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
            reportOnce(frame, orderOfStack(m_depth));
            status = {};
            status.st_dev = m_shared.rootDevice;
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
                status.st_dev = m_shared.rootDevice;
                status.st_mode = S_IFDIR;
            }
            if (S_ISLNK(status.st_mode))
                return; // replaced by a link since the listing
            if (!S_ISDIR(status.st_mode)) {
                count(frame, name, status, false);
                return;
            }
            if (count(frame, name, status, true) != Cut)
                report(orderOfStack(m_depth), joined(frame.path, name));
            return;
        }
        if (::fstat(fd, &status) != 0) {
            ::close(fd);
            report(orderOfStack(m_depth), joined(frame.path, name));
            return;
        }
        const int child = count(frame, name, status, true);
        if (child == Cut) {
            ::close(fd);
            return;
        }
        if (m_visited >= EntriesBeforeHandingOver && m_shared.wantsTask()) {
            Task task{fd, joined(frame.path, name), status, child, orderOfStack(m_depth)};
            if (m_shared.offer(task, m_startHelper))
                return;
        }
        push(fd, joined(frame.path, name), status, child);
    }

    static constexpr int Cut = -2;

    // Adds one entry to the totals and to its top-level child; returns the index of that child,
    // or Cut when the entry lies on another device and is left out with everything beneath it.
    int count(const Frame& frame, const char* name, const struct stat& status, bool isDirectory)
    {
        if (status.st_dev != m_shared.rootDevice) {
            leftOutOtherDevices = true;
            return Cut;
        }
        const qint64 bytes = static_cast<qint64>(status.st_blocks) * 512;
        totalBytes += bytes;
        if (!isDirectory)
            ++fileCount;
        if (frame.child >= 0) {
            const auto index = static_cast<std::size_t>(frame.child);
            if (childBytes.size() <= index)
                childBytes.resize(index + 1, 0);
            childBytes[index] += bytes;
            return frame.child;
        }
        children.push_back({QByteArray(name), bytes, isDirectory});
        return static_cast<int>(children.size() - 1);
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
        frame.entry = 0;
        frame.unreadableReported = false;
        ++m_openFolders;
        if (!readListing(frame)) {
            frame.listingSize = 0;
            reportOnce(frame, orderOfStack(m_depth - 1));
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

    void closeAll()
    {
        while (m_depth > 0)
            pop();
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
        reportOnce(frame, orderOfStack(m_depth));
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

    // The walk order of the entry being visited in each of the first `frames` open folders.
    WalkOrder orderOfStack(std::size_t frames) const
    {
        WalkOrder order = m_order;
        for (std::size_t index = 0; index < frames; ++index)
            order.push_back(m_frames[index].entry);
        return order;
    }

    void reportOnce(Frame& frame, WalkOrder order)
    {
        if (frame.unreadableReported)
            return;
        frame.unreadableReported = true;
        report(std::move(order), frame.path);
    }

    void report(WalkOrder order, std::string path) { reports.push_back({std::move(order), std::move(path)}); }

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

    SharedWalk& m_shared;
    std::function<bool(Task&)> m_startHelper;
    WalkOrder m_order; // where the folder this thread was given lies in the whole walk
    std::deque<Frame> m_frames; // references stay valid as frames are added
    std::size_t m_depth = 0;
    std::size_t m_firstOpen = 0; // frames below this index are parked
    int m_openFolders = 0;
    std::uint64_t m_visited = 0;
};

} // namespace

Result<DirectoryWalk::Totals> DirectoryWalk::run(int rootFd, const QByteArray& rootPath, std::stop_token stop,
                                                 std::size_t threads)
{
    const std::string root(rootPath.constData(), static_cast<std::size_t>(rootPath.size()));
    Totals totals;
    struct stat status {};
    if (::fstat(rootFd, &status) != 0) {
        ::close(rootFd);
        totals.unreadablePaths.append(QFile::decodeName(rootPath));
        return totals;
    }

    SharedWalk shared(std::max<std::size_t>(threads, 1), stop, status.st_dev);
    std::mutex finishedMutex;
    std::vector<std::unique_ptr<Walker>> finished;
    std::atomic<bool> cancelled{false};
    std::vector<std::jthread> helpers;
    std::mutex helpersMutex;

    // Each helper walks the folder it was started with, then whatever is handed over, until
    // the walk ends; its walker is kept for the totals.
    std::function<bool(Task&)> startHelper;
    const auto work = [&](Walker& walker, auto&& first) {
        if (!first())
            cancelled = true;
        Task task;
        while (shared.take(task)) {
            if (!walker.runTask(task))
                cancelled = true;
        }
    };
    startHelper = [&](Task& task) {
        auto first = std::make_shared<Task>(std::move(task));
        std::lock_guard lock(helpersMutex);
        try {
            helpers.emplace_back([&, first] {
                auto walker = std::make_unique<Walker>(shared, startHelper);
                work(*walker, [&] { return walker->runTask(*first); });
                std::lock_guard finishedLock(finishedMutex);
                finished.push_back(std::move(walker));
            });
        } catch (const std::system_error&) {
            // No thread to be had: the folder is walked where it was found.
            task = std::move(*first);
            return false;
        }
        return true;
    };

    auto rootWalker = std::make_unique<Walker>(shared, startHelper);
    work(*rootWalker, [&] { return rootWalker->runRoot(rootFd, root, status); });
    {
        // Every helper has left its loop once the walk ended; joining them is quick.
        std::vector<std::jthread> joining;
        {
            std::lock_guard lock(helpersMutex);
            joining = std::move(helpers);
        }
        joining.clear();
    }
    if (cancelled || stop.stop_requested())
        return std::unexpected(Failure::cancellation());

    totals.totalBytes = rootWalker->totalBytes;
    totals.fileCount = rootWalker->fileCount;
    totals.holdsGitRepository = rootWalker->holdsGitRepository;
    totals.leftOutOtherDevices = rootWalker->leftOutOtherDevices;
    totals.children = std::move(rootWalker->children);
    std::vector<Report> reports = std::move(rootWalker->reports);
    for (const auto& walker : finished) {
        totals.totalBytes += walker->totalBytes;
        totals.fileCount += walker->fileCount;
        totals.holdsGitRepository = totals.holdsGitRepository || walker->holdsGitRepository;
        totals.leftOutOtherDevices = totals.leftOutOtherDevices || walker->leftOutOtherDevices;
        for (std::size_t index = 0; index < walker->childBytes.size() && index < totals.children.size(); ++index)
            totals.children[index].bytes += walker->childBytes[index];
        reports.insert(reports.end(), walker->reports.begin(), walker->reports.end());
    }
    for (std::size_t index = 0; index < rootWalker->childBytes.size() && index < totals.children.size(); ++index)
        totals.children[index].bytes += rootWalker->childBytes[index];
    std::stable_sort(reports.begin(), reports.end(),
                     [](const Report& left, const Report& right) { return left.order < right.order; });
    for (const Report& report : reports)
        totals.unreadablePaths.append(
            QFile::decodeName(QByteArray(report.path.data(), static_cast<qsizetype>(report.path.size()))));
    return totals;
}
