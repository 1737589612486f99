/*
 * Serves size requests by sharing one Walk per standardized path: size registers the walk in
 * m_inFlight and m_walks, starts its thread and waits on m_changed for the outcome. runWalk takes
 * a slot through acquireSlot, runs the walk function without the lock, then caches a success,
 * passes the slot on and wakes everyone. One mutex and one condition variable guard the cache, the
 * slot count, the waiter queue and the fields of every walk.
 */
#include "Services/FileSystem/DirectorySizeScanner.h"

#include "Services/FileSystem/DirectoryWalk.h"
#include "Shared/Foundation/PathBytes.h"
#include "Shared/Foundation/StandardizedPath.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t LargestChildrenCount = 12;

Failure fileSystemError(const QString& path, int error)
{
    return PlatformError::fileSystem(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))), error);
}

} // namespace

// Shared by every caller of one walk and by its thread; m_walks keeps it alive until the thread is
// joined, so the raw pointer the thread holds stays valid.
struct DirectorySizeScanner::Walk {
    QString key;
    QString path;
    int callers = 0; // callers waiting for the outcome
    bool slotGranted = false;
    bool finished = false;
    std::optional<Result<DirectoryScanResult>> outcome;
    std::jthread thread;
};

DirectorySizeScanner::DirectorySizeScanner(int maxConcurrentScans, Seconds cacheLifetime,
                                           std::shared_ptr<Clock> clock, WalkFunction walk)
    : m_maxConcurrentScans(std::max(1, maxConcurrentScans))
    , m_cacheLifetime(cacheLifetime)
    , m_clock(std::move(clock))
    , m_walk(walk ? std::move(walk) : WalkFunction([clock = m_clock](const QString& path, std::stop_token stop) {
        // Uses the copy of m_clock captured above: m_clock is declared before m_walk, so by now
        // the clock parameter has been moved into it.
        return scan(path, std::move(stop), *clock);
    }))
{
}

DirectorySizeScanner::~DirectorySizeScanner()
{
    // Stops are requested under the lock so that walks waiting in acquireSlot wake; the joins come
    // after it is released because each runWalk must lock the mutex to finish.
    std::list<std::shared_ptr<Walk>> walks;
    {
        std::lock_guard lock(m_mutex);
        walks.swap(m_walks);
        for (const auto& walk : walks)
            walk->thread.request_stop();
    }
    for (const auto& walk : walks)
        walk->thread.join();
}

Result<DirectoryScanResult> DirectorySizeScanner::size(const QString& path, bool useCache, std::stop_token stop)
{
    // Joins threads of walks that have ended; each set finished as its last step under the lock,
    // so these joins are quick.
    for (const auto& walk : takeFinishedWalks())
        walk->thread.join();

    const QString key = StandardizedPath::of(path);
    std::unique_lock lock(m_mutex);
    // Without useCache the cache is skipped, but a walk already under way for the key is still
    // joined rather than started anew.
    if (useCache) {
        if (auto cached = freshResult(key))
            return *cached;
    }

    std::shared_ptr<Walk> walk = m_inFlight.value(key);
    if (!walk) {
        walk = std::make_shared<Walk>();
        walk->key = key;
        walk->path = path;
        m_inFlight.insert(key, walk);
        m_walks.push_back(walk);
        walk->thread = std::jthread([this, raw = walk.get()](std::stop_token walkStop) { runWalk(*raw, std::move(walkStop)); });
    }

    ++walk->callers;
    // True once the outcome is set, false only when this caller's stop is requested first; if both
    // hold, the outcome wins.
    const bool answered = m_changed.wait(lock, stop, [&] { return walk->outcome.has_value(); });
    --walk->callers;
    if (answered)
        return *walk->outcome;

    // Nobody is left to receive this walk's result: stop it and let the next request walk anew.
    if (walk->callers == 0) {
        walk->thread.request_stop();
        // The key is freed only while it still names this walk, never another walk that a later
        // request started for the same folder.
        if (m_inFlight.value(key) == walk)
            m_inFlight.remove(key);
    }
    return std::unexpected(Failure::cancellation());
}

void DirectorySizeScanner::runWalk(Walk& walk, std::stop_token stop)
{
    std::optional<Result<DirectoryScanResult>> outcome;
    {
        std::unique_lock lock(m_mutex);
        if (!acquireSlot(lock, walk, stop))
            outcome = std::unexpected(Failure::cancellation());
    }
    if (!outcome) {
        outcome = m_walk(walk.path, stop);
        // Any failure after a stop request is reported as a cancellation, whatever error the
        // interrupted walk returned.
        if (!*outcome && stop.stop_requested())
            outcome = std::unexpected(Failure::cancellation());
    }

    std::lock_guard lock(m_mutex);
    // A walk stopped while queued holds no slot and must not release one.
    if (walk.slotGranted)
        releaseSlot();
    // Only successes are cached, and an invalidate during the walk does not prevent this store.
    if (*outcome)
        m_cache.insert(walk.key, **outcome);
    if (m_inFlight.value(walk.key).get() == &walk)
        m_inFlight.remove(walk.key);
    walk.outcome = std::move(outcome);
    // Lets the next size call join this thread; notify_all wakes both the callers waiting for the
    // outcome and the walks waiting for a slot, which share m_changed.
    walk.finished = true;
    m_changed.notify_all();
}

bool DirectorySizeScanner::acquireSlot(std::unique_lock<std::mutex>& lock, Walk& walk, std::stop_token stop)
{
    if (m_runningScans < m_maxConcurrentScans) {
        ++m_runningScans;
        walk.slotGranted = true;
        return true;
    }
    m_waiters.push_back(&walk);
    if (m_changed.wait(lock, stop, [&] { return walk.slotGranted; }))
        return true;
    // No slot was granted, since the predicate is checked again on a stop, so the walk leaves the
    // queue and runWalk releases nothing.
    std::erase(m_waiters, &walk);
    return false;
}

void DirectorySizeScanner::releaseSlot()
{
    m_runningScans = std::max(0, m_runningScans - 1);
    if (m_waiters.empty())
        return;
    // The slot passes straight to the oldest waiter, so a newcomer cannot take it first.
    Walk* next = m_waiters.front();
    m_waiters.pop_front();
    next->slotGranted = true;
    ++m_runningScans;
    m_changed.notify_all();
}

std::list<std::shared_ptr<DirectorySizeScanner::Walk>> DirectorySizeScanner::takeFinishedWalks()
{
    std::lock_guard lock(m_mutex);
    std::list<std::shared_ptr<Walk>> finished;
    for (auto it = m_walks.begin(); it != m_walks.end();) {
        auto next = std::next(it);
        if ((*it)->finished)
            finished.splice(finished.end(), m_walks, it);
        it = next;
    }
    return finished;
}

std::optional<DirectoryScanResult> DirectorySizeScanner::freshResult(const QString& key) const
{
    const auto found = m_cache.constFind(key);
    if (found == m_cache.constEnd())
        return std::nullopt;
    // Age in seconds: with a 60 s lifetime, a result 59.999 s old is fresh and one exactly 60 s
    // old is not. Callers must hold m_mutex.
    const double age = static_cast<double>(found->scannedAt.msecsTo(m_clock->now())) / 1000.0;
    if (age < m_cacheLifetime.count())
        return *found;
    return std::nullopt;
}

std::optional<DirectoryScanResult> DirectorySizeScanner::cachedResult(const QString& path) const
{
    std::lock_guard lock(m_mutex);
    return freshResult(StandardizedPath::of(path));
}

void DirectorySizeScanner::invalidate(const QString& path)
{
    std::lock_guard lock(m_mutex);
    m_cache.remove(StandardizedPath::of(path));
}

void DirectorySizeScanner::invalidateAll()
{
    std::lock_guard lock(m_mutex);
    m_cache.clear();
}

int DirectorySizeScanner::runningScans() const
{
    std::lock_guard lock(m_mutex);
    return m_runningScans;
}

int DirectorySizeScanner::waitingScans() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_waiters.size());
}

int DirectorySizeScanner::waitingCallers() const
{
    std::lock_guard lock(m_mutex);
    int callers = 0;
    for (const auto& walk : m_walks)
        callers += walk->callers;
    return callers;
}

Result<DirectoryScanResult> DirectorySizeScanner::scan(const QString& path, std::stop_token stop, const Clock& clock)
{
    const auto started = std::chrono::steady_clock::now();
    const QString root = StandardizedPath::of(path);
    const QByteArray native = PathBytes::encode(root);

    struct stat status {};
    if (root.isEmpty())
        return std::unexpected(TallowmereError::pathMissing(root));
    if (::stat(native.constData(), &status) != 0) {
        // Existence follows a final symbolic link; a search-protected parent is not "missing".
        if (errno == EACCES)
            return std::unexpected(TallowmereError::permissionDenied(root));
        return std::unexpected(TallowmereError::pathMissing(root));
    }

    DirectoryScanResult result;
    result.path = root;
    // A non-folder, such as a regular file or a socket, is sized by lstat on the path itself and
    // counted as one file.
    if (!S_ISDIR(status.st_mode)) {
        auto bytes = allocatedSize(root);
        if (!bytes)
            return std::unexpected(bytes.error());
        result.totalBytes = *bytes;
        result.fileCount = 1;
        result.scannedAt = clock.now();
        return result;
    }

    // Once opened, the descriptor belongs to DirectoryWalk::run, which closes it; an open failure
    // other than ENOENT is reported as permissionDenied.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::unexpected(TallowmereError::pathMissing(root)); // removed a moment ago
        return std::unexpected(TallowmereError::permissionDenied(root));
    }
    auto totals = DirectoryWalk::run(fd, native, std::move(stop));
    if (!totals)
        return std::unexpected(totals.error());

    auto& children = totals->children;
    // At most 12 children are sorted to the front: with 20 children the first 12 are the largest,
    // and with 5 all five are sorted.
    const auto largest = children.begin() + static_cast<std::ptrdiff_t>(std::min(children.size(), LargestChildrenCount));
    std::partial_sort(children.begin(), largest, children.end(), [](const auto& left, const auto& right) {
        return left.bytes != right.bytes ? left.bytes > right.bytes : left.name < right.name;
    });
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    for (auto child = children.begin(); child != largest; ++child)
        result.largestChildren.push_back({prefix + PathBytes::decode(child->name), child->bytes, child->isDirectory});

    result.totalBytes = totals->totalBytes;
    result.fileCount = totals->fileCount;
    result.permissionErrorPaths = std::move(totals->unreadablePaths);
    result.holdsGitRepository = totals->holdsGitRepository;
    result.leftOutOtherDevices = totals->leftOutOtherDevices;
    // Measured on the monotonic clock, while scannedAt comes from the injected clock, the one
    // freshResult compares against.
    result.duration = std::chrono::steady_clock::now() - started;
    result.scannedAt = clock.now();
    return result;
}

Result<qint64> DirectorySizeScanner::allocatedSize(const QString& path)
{
    struct stat status {};
    if (::lstat(PathBytes::encode(path).constData(), &status) != 0)
        return std::unexpected(fileSystemError(path, errno));
    // st_blocks counts 512-byte units, so 8 blocks give 4096 bytes whatever the file's logical
    // length.
    return static_cast<qint64>(status.st_blocks) * 512;
}
