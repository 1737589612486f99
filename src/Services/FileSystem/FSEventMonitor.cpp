/*
 * Runs one watcher thread that owns an InotifyWatchTree and turns what it gathers into batched
 * callbacks. Callers post a request under m_mutex, whether a new path list, a stop or a root
 * check, then write to an eventfd so the thread's poll returns; the thread takes requests at the
 * top of each turn of its loop. m_requests and m_handled count start() calls so waitUntilIdle()
 * can tell when the thread has taken them in. m_changed is notified whenever the thread finishes a
 * request or ends. An empty m_thread while m_running is true means some stop() has taken the
 * thread and is joining it.
 */
#include "Services/FileSystem/FSEventMonitor.h"

#include "Services/FileSystem/InotifyWatchTree.h"
#include "Shared/Foundation/StandardizedPath.h"
#include "Shared/Logging/Log.h"

#include <QFile>

#include <cerrno>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

// If eventfd fails the descriptor stays negative, and wake() and the destructor skip it.
FSEventMonitor::FSEventMonitor(std::chrono::duration<double> latency, ChangeCallback onChange)
    : m_latency(latency)
    , m_onChange(std::move(onChange))
    , m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

FSEventMonitor::~FSEventMonitor()
{
    // A stop() made from the callback leaves the ended thread in m_thread, so it is joined here.
    stop();
    std::thread ended;
    {
        std::lock_guard lock(m_mutex);
        ended = std::move(m_thread);
    }
    if (ended.joinable())
        ended.join();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void FSEventMonitor::start(const QStringList& paths)
{
    std::thread ended;
    {
        std::unique_lock lock(m_mutex);
        // m_threadId is reset when the thread ends, so a finished thread never matches.
        const bool onOwnThread = std::this_thread::get_id() == m_threadId;
        if (m_running && !m_thread.joinable()) {
            // A stop() on another thread is waiting for the thread to end; that stop wins over
            // a start from the callback, and a start from elsewhere follows it.
            if (onOwnThread)
                return;
            m_changed.wait(lock, [&] { return !m_running; });
        }
        m_requestedPaths = paths;
        // The thread sets m_handled to m_requests once it takes the latest list, so several
        // start() calls in a row count as handled together, and only the last list is applied.
        ++m_requests;
        // Undoes a stop() from the callback that the thread has not acted on yet, so the running
        // thread goes on with the new paths.
        m_stopRequested = false;
        if (m_running) {
            wake();
            return;
        }
        // A thread that ended after a stop() from its own callback touches nothing any more.
        ended = std::move(m_thread);
        m_running = true;
        m_thread = std::thread([this] { run(); });
        m_threadId = m_thread.get_id();
    }
    if (ended.joinable())
        ended.join();
}

void FSEventMonitor::stop()
{
    std::thread running;
    {
        std::unique_lock lock(m_mutex);
        if (!m_running)
            return;
        m_stopRequested = true;
        m_requestedPaths.reset();
        wake();
        // From the callback: the thread ends once the callback returns.
        if (std::this_thread::get_id() == m_threadId)
            return;
        // The thread is missing but still running, so another stop() has already taken it.
        if (!m_thread.joinable()) {
            // Another caller is already waiting for the thread to end.
            m_changed.wait(lock, [&] { return !m_running; });
            return;
        }
        running = std::move(m_thread);
    }
    // Joined outside the lock because run() takes m_mutex as it finishes; joining under the lock
    // would deadlock.
    running.join();
}

void FSEventMonitor::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return !m_running || m_handled == m_requests; });
}

void FSEventMonitor::checkRoots()
{
    std::lock_guard lock(m_mutex);
    if (!m_running)
        return;
    m_checkRootsRequested = true;
    wake();
}

int FSEventMonitor::watchedFolderCount() const
{
    std::lock_guard lock(m_mutex);
    return m_watchedFolders;
}

void FSEventMonitor::wake()
{
    const quint64 one = 1;
    // This adds one to the eventfd counter. Any nonzero count wakes poll, so a failed write is
    // harmless.
    if (m_wakeFd >= 0)
        [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
}

void FSEventMonitor::run()
{
    using Clock = std::chrono::steady_clock;
    InotifyWatchTree tree;
    InotifyWatchTree::Changes pending;
    bool delivered = false;
    Clock::time_point lastDelivery;
    bool scheduled = false;
    Clock::time_point deliveryDue;
    const auto latency = std::chrono::duration_cast<Clock::duration>(m_latency);

    for (;;) {
        std::optional<QStringList> paths;
        bool checkRoots = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopRequested)
                break;
            // The swap empties m_requestedPaths, so each list is applied once.
            paths.swap(m_requestedPaths);
            std::swap(checkRoots, m_checkRootsRequested);
        }
        if (paths) {
            // A new list replaces the whole watch, and what it had gathered goes with it.
            pending.clear();
            scheduled = false;
            std::vector<std::string> roots;
            for (const QString& path : *paths)
                roots.push_back(QFile::encodeName(StandardizedPath::of(path)).toStdString());
            if (roots.empty()) {
                tree.clear();
            } else if (!tree.watch(roots)) {
                qCCritical(Log::events) << "Failed to create FSEvent stream";
            } else {
                qCInfo(Log::events).noquote() << QStringLiteral("Watching %1 path(s)").arg(roots.size());
            }
            std::lock_guard lock(m_mutex);
            m_watchedFolders = tree.watchCount();
            m_handled = m_requests;
            m_changed.notify_all();
            // Loops back so that a stop or a newer list posted meanwhile is seen before blocking
            // in poll.
            continue;
        }

        if (checkRoots) {
            tree.checkRoots(pending);
            std::lock_guard lock(m_mutex);
            m_watchedFolders = tree.watchCount();
        }

        int timeout = -1;
        if (scheduled) {
            // Rounding up keeps poll from waking just before the deadline and spinning. For
            // example, 2.3 ms left gives a 3 ms timeout.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deliveryDue - Clock::now()).count();
            timeout = static_cast<int>(std::max<long long>(0, left));
        }
        pollfd fds[3] = {{m_wakeFd, POLLIN, 0}, {tree.fd(), POLLIN, 0}, {tree.approachFd(), POLLIN, 0}};
        const int ready = ::poll(fds, 3, timeout); // negative descriptors are passed over
        if (ready < 0 && errno != EINTR) {
            qCCritical(Log::events) << "Waiting for file-system events failed:" << errno;
            break;
        }
        if (fds[0].revents & POLLIN) {
            quint64 count = 0;
            // Reading resets the eventfd counter to zero so the next poll blocks again.
            [[maybe_unused]] const auto read = ::read(m_wakeFd, &count, sizeof count);
        }
        if ((fds[1].revents | fds[2].revents) & POLLIN) {
            tree.readEvents(pending);
            std::lock_guard lock(m_mutex);
            m_watchedFolders = tree.watchCount();
        }

        const auto now = Clock::now();
        if (!pending.empty() && !scheduled) {
            // The first change after a quiet spell goes out at once; later ones wait their turn.
            scheduled = true;
            // With a latency of 1 s and the last delivery at t=0, a change at t=0.4 is due at
            // t=1.0. A change at t=1.5 goes out at once.
            deliveryDue = (!delivered || now - lastDelivery >= latency) ? now : lastDelivery + latency;
        }
        if (scheduled && now >= deliveryDue) {
            QStringList changed;
            changed.reserve(static_cast<qsizetype>(pending.paths().size()));
            for (const auto& path : pending.paths())
                changed.append(QFile::decodeName(QByteArray::fromStdString(path)));
            pending.clear();
            scheduled = false;
            delivered = true;
            lastDelivery = now;
            if (!changed.isEmpty() && m_onChange)
                m_onChange(changed);
        }
    }

    // Setting m_handled here releases waitUntilIdle() callers whose start() was never taken in.
    tree.clear();
    std::lock_guard lock(m_mutex);
    m_running = false;
    m_threadId = {};
    m_watchedFolders = 0;
    m_handled = m_requests;
    m_changed.notify_all();
}
