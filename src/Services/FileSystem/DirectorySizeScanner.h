#pragma once

#include "Services/FileSystem/DirectoryScanning.h"
#include "Shared/Foundation/Clock.h"

#include <QHash>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

// Sizes folders for the whole run. Results are cached in memory for `cacheLifetime`; concurrent
// requests for one folder (by standardized path, whatever their cache flags) share one walk; at
// most `maxConcurrentScans` walks run at once and the others wait their turn, first come first
// served. Each walk runs on a thread of its own, so the scanner keeps answering while it runs.
//
// Cancellation: a caller whose `stop` is requested stops waiting at once with a cancellation.
// The walk goes on while any other caller still waits for it; when its last caller has gone it
// is stopped and its folder is free for a new walk. Destroying the scanner stops every walk and
// waits for their threads; no call may be in progress then.
class DirectorySizeScanner final : public DirectoryScanning {
public:
    using Seconds = std::chrono::duration<double>;
    // What one walk does; tests substitute a walk they can hold and release.
    using WalkFunction = std::function<Result<DirectoryScanResult>(const QString& path, std::stop_token stop)>;

    DirectorySizeScanner(int maxConcurrentScans, Seconds cacheLifetime,
                         std::shared_ptr<Clock> clock = SystemClock::shared(), WalkFunction walk = {});
    ~DirectorySizeScanner() override;
    DirectorySizeScanner(const DirectorySizeScanner&) = delete;
    DirectorySizeScanner& operator=(const DirectorySizeScanner&) = delete;

    Result<DirectoryScanResult> size(const QString& path, bool useCache, std::stop_token stop = {}) override;
    std::optional<DirectoryScanResult> cachedResult(const QString& path) const override;
    void invalidate(const QString& path) override;
    void invalidateAll();

    // Walks currently holding a slot, walks waiting for one, and callers waiting for walks.
    int runningScans() const;
    int waitingScans() const;
    int waitingCallers() const;

    // One walk of `path`, without cache, slots or sharing. A folder is walked; anything else is
    // sized as a single file (following a final symbolic link to decide which).
    static Result<DirectoryScanResult> scan(const QString& path, std::stop_token stop = {},
                                            const Clock& clock = *SystemClock::shared());
    // The allocated size of one entry itself (a symbolic link is not followed).
    static Result<qint64> allocatedSize(const QString& path);

private:
    struct Walk;

    void runWalk(Walk& walk, std::stop_token stop);
    bool acquireSlot(std::unique_lock<std::mutex>& lock, Walk& walk, std::stop_token stop);
    void releaseSlot();
    std::optional<DirectoryScanResult> freshResult(const QString& key) const;
    std::list<std::shared_ptr<Walk>> takeFinishedWalks();

    const int m_maxConcurrentScans;
    const Seconds m_cacheLifetime;
    const std::shared_ptr<Clock> m_clock;
    const WalkFunction m_walk;

    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    QHash<QString, DirectoryScanResult> m_cache;
    QHash<QString, std::shared_ptr<Walk>> m_inFlight;
    int m_runningScans = 0;
    std::deque<Walk*> m_waiters;
    std::list<std::shared_ptr<Walk>> m_walks; // every walk whose thread has not been joined
};
