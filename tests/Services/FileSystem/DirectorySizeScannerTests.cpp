/*
 * Tests DirectorySizeScanner, which sizes a folder through a walk function, caches results on a
 * clock and shares work between callers. A call for a path either returns a cached result that is
 * still within its lifetime, joins a walk already running for the same standardized path, or
 * starts a new walk. A new walk runs at once if one of the scanner's slots is free, and otherwise
 * waits in line. HeldWalks stands in for the real walk: each walk blocks until the test releases
 * its path, so a test can hold several calls in flight and check which walks started and in what
 * order. ScannerTest runs each held call on its own thread through sizeLater, and the last test
 * uses the scanner's own walk on a real temporary folder.
 */
#include "Services/FileSystem/DirectorySizeScanner.h"
#include "Shared/Foundation/StandardizedPath.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Walks that run only when the test releases them, and record the order in which they started.
class HeldWalks {
public:
    // The clock is shared with the scanner, so scannedAt is read from the same time the test
    // advances.
    explicit HeldWalks(std::shared_ptr<ManualClock> clock) : m_clock(std::move(clock)) {}

    DirectorySizeScanner::WalkFunction function()
    {
        // The lambda captures this, so HeldWalks must outlive the scanner; ScannerTest declares
        // walks before scanner, which makes the scanner the first of the two to be destroyed.
        return [this](const QString& path, std::stop_token stop) { return walk(path, std::move(stop)); };
    }

    // Pass the standardized form of the path, because walk looks up StandardizedPath::of(path). A
    // release may come before its walk starts: it stays in m_released until a walk takes it.
    void release(const QString& path, std::optional<Failure> failure = std::nullopt)
    {
        std::lock_guard lock(m_mutex);
        m_released.insert(path);
        // A failure is used by one walk only; later walks of the path succeed unless it is set
        // again.
        if (failure)
            m_failures.emplace(path, *failure);
        m_changed.notify_all();
    }
    void waitUntilStarted(int count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_started.size() >= count; });
    }
    QStringList started() const
    {
        std::lock_guard lock(m_mutex);
        return m_started;
    }
    int stopped() const
    {
        std::lock_guard lock(m_mutex);
        return m_stopped;
    }

private:
    Result<DirectoryScanResult> walk(const QString& path, std::stop_token stop)
    {
        const QString key = StandardizedPath::of(path);
        std::unique_lock lock(m_mutex);
        m_started.append(key);
        m_changed.notify_all();
        // The stop_token overload of wait returns the predicate's value. It returns false when
        // stop is requested before the path is released, and the release is then left for a later
        // walk.
        if (!m_changed.wait(lock, stop, [&] { return m_released.contains(key); })) {
            ++m_stopped;
            return std::unexpected(Failure::cancellation());
        }
        // Each release lets exactly one walk through; a second walk of the same path blocks again.
        m_released.remove(key);
        if (const auto failure = m_failures.find(key); failure != m_failures.end()) {
            const Failure error = failure->second;
            m_failures.erase(failure);
            return std::unexpected(error);
        }
        DirectoryScanResult result;
        result.path = key;
        // The size is 1000 times the number of walks started by the time this one finishes, so
        // results from different walks differ. For example, the second walk of one path gives
        // 2000, and equality checks show which walk a returned result came from.
        result.totalBytes = 1000 * m_started.size();
        result.scannedAt = m_clock->now();
        return result;
    }

    std::shared_ptr<ManualClock> m_clock;
    mutable std::mutex m_mutex;
    // condition_variable_any is needed for the wait overload that takes a stop_token.
    std::condition_variable_any m_changed;
    QStringList m_started;
    QSet<QString> m_released;
    std::map<QString, Failure> m_failures;
    int m_stopped = 0;
};

void waitUntil(const std::function<bool()>& condition)
{
    // This loop has no timeout, so a condition that never becomes true hangs the test.
    while (!condition())
        std::this_thread::sleep_for(1ms);
}

class ScannerTest : public ::testing::Test {
protected:
    std::future<Result<DirectoryScanResult>> sizeLater(const QString& path, bool useCache, std::stop_token stop = {})
    {
        // The lambda captures this, and a future from std::async blocks in its destructor. The
        // futures held in a test body are therefore finished before the fixture they use goes
        // away.
        return std::async(std::launch::async, [=, this] { return scanner.size(path, useCache, stop); });
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    HeldWalks walks{clock};
    DirectorySizeScanner scanner{2, 1800s, clock, walks.function()};
};

TEST_F(ScannerTest, CachedResultsServeForLessThanTheirLifetime)
{
    walks.release("/w/a");
    const auto first = scanner.size("/w/a", true);
    ASSERT_TRUE(first);

    // At 1799 s the result is still served, and the trailing slash and the "./" form reach the
    // same entry. At 1800 s it has expired, so the lifetime is exclusive.
    clock->advance(1799s);
    EXPECT_EQ(scanner.size("/w/a/", true), first);
    EXPECT_EQ(scanner.cachedResult("/w/./a"), first);
    EXPECT_EQ(walks.started().size(), 1);

    clock->advance(1s);
    EXPECT_FALSE(scanner.cachedResult("/w/a"));
    walks.release("/w/a");
    const auto second = scanner.size("/w/a", true);
    ASSERT_TRUE(second);
    EXPECT_EQ(walks.started().size(), 2);
    EXPECT_EQ(scanner.cachedResult("/w/a"), second);

    // Refusing the cache always walks.
    walks.release("/w/a");
    ASSERT_TRUE(scanner.size("/w/a", false));
    EXPECT_EQ(walks.started().size(), 3);
}

TEST_F(ScannerTest, ConcurrentCallsForOneFolderShareOneWalk)
{
    // The call that refuses the cache starts the walk, and the second call joins it while it runs.
    // Waiting for two waiting callers makes sure both are attached before the release.
    auto refusingCache = sizeLater("/w/f/", false);
    walks.waitUntilStarted(1);
    auto allowingCache = sizeLater("/w/./f", true);
    waitUntil([&] { return scanner.waitingCallers() == 2; });
    walks.release("/w/f");

    const auto one = refusingCache.get();
    const auto other = allowingCache.get();
    ASSERT_TRUE(one);
    EXPECT_EQ(one, other);
    EXPECT_EQ(one->path, "/w/f");
    EXPECT_EQ(walks.started(), QStringList{"/w/f"});
}

TEST_F(ScannerTest, WalksBeyondTheSlotsWaitAndStartInArrivalOrder)
{
    // Calls a and b take both slots, while c and d wait. Releasing b before a shows that a freed
    // slot goes to the earliest waiting walk, not to a walk chosen by which one finished.
    auto a = sizeLater("/w/a", false);
    auto b = sizeLater("/w/b", false);
    walks.waitUntilStarted(2);
    auto c = sizeLater("/w/c", false);
    waitUntil([&] { return scanner.waitingScans() == 1; });
    auto d = sizeLater("/w/d", false);
    waitUntil([&] { return scanner.waitingScans() == 2; });
    EXPECT_EQ(scanner.runningScans(), 2);

    walks.release("/w/b");
    walks.waitUntilStarted(3);
    EXPECT_EQ(walks.started().at(2), "/w/c");
    walks.release("/w/a");
    walks.waitUntilStarted(4);
    EXPECT_EQ(walks.started().at(3), "/w/d");
    EXPECT_EQ(scanner.runningScans(), 2);

    walks.release("/w/c");
    walks.release("/w/d");
    for (auto* call : {&a, &b, &c, &d})
        EXPECT_TRUE(call->get());
    waitUntil([&] { return scanner.runningScans() == 0; });
}

TEST_F(ScannerTest, InvalidatingDuringAWalkStillCachesItsResult)
{
    // Invalidating while the walk runs does not drop its result, which is still cached when the
    // walk completes.
    auto call = sizeLater("/w/a", false);
    walks.waitUntilStarted(1);
    scanner.invalidate("/w/a");
    walks.release("/w/a");
    ASSERT_TRUE(call.get());
    EXPECT_TRUE(scanner.cachedResult("/w/a"));

    scanner.invalidate("/w/a/");
    EXPECT_FALSE(scanner.cachedResult("/w/a"));
    walks.release("/w/b");
    ASSERT_TRUE(scanner.size("/w/b", true));
    scanner.invalidateAll();
    EXPECT_FALSE(scanner.cachedResult("/w/b"));
}

TEST_F(ScannerTest, AFailureReachesEveryCallerAndIsNotCached)
{
    auto first = sizeLater("/w/gone", true);
    walks.waitUntilStarted(1);
    auto joined = sizeLater("/w/gone", true);
    waitUntil([&] { return scanner.waitingCallers() == 2; });
    // Both callers get the same failure. Because it is not cached, the next call walks again and
    // the started count reaches two.
    walks.release("/w/gone", TallowmereError::pathMissing("/w/gone"));

    for (auto* call : {&first, &joined}) {
        const auto result = call->get();
        ASSERT_FALSE(result);
        EXPECT_TRUE(result.error().is<TallowmereError::PathMissing>());
    }
    EXPECT_FALSE(scanner.cachedResult("/w/gone"));
    walks.release("/w/gone");
    EXPECT_TRUE(scanner.size("/w/gone", true));
    EXPECT_EQ(walks.started().size(), 2);
}

TEST_F(ScannerTest, ACancelledCallerLeavesTheWalkToOthersAndTheLastOneStopsIt)
{
    std::stop_source leaving;
    auto staying = sizeLater("/w/a", false);
    walks.waitUntilStarted(1);
    auto cancelled = sizeLater("/w/a", true, leaving.get_token());
    waitUntil([&] { return scanner.waitingCallers() == 2; });
    leaving.request_stop();
    const auto left = cancelled.get();
    ASSERT_FALSE(left);
    EXPECT_TRUE(left.error().isCancellation());
    walks.release("/w/a");
    EXPECT_TRUE(staying.get());
    EXPECT_EQ(walks.stopped(), 0);

    // The only caller leaving stops the walk, and the next request walks anew.
    std::stop_source alone;
    auto abandoned = sizeLater("/w/b", false, alone.get_token());
    walks.waitUntilStarted(2);
    alone.request_stop();
    EXPECT_TRUE(abandoned.get().error().isCancellation());
    waitUntil([&] { return walks.stopped() == 1; });
    EXPECT_FALSE(scanner.cachedResult("/w/b"));
    walks.release("/w/b");
    EXPECT_TRUE(scanner.size("/w/b", true));
    EXPECT_EQ(walks.started().size(), 3);

    // A walk still waiting for a slot is given up the same way, and frees its place in line.
    auto x = sizeLater("/w/x", false);
    auto y = sizeLater("/w/y", false);
    walks.waitUntilStarted(5);
    std::stop_source waiting;
    auto queued = sizeLater("/w/z", false, waiting.get_token());
    waitUntil([&] { return scanner.waitingScans() == 1; });
    waiting.request_stop();
    EXPECT_TRUE(queued.get().error().isCancellation());
    waitUntil([&] { return scanner.waitingScans() == 0; });
    walks.release("/w/x");
    walks.release("/w/y");
    EXPECT_TRUE(x.get() && y.get());
    EXPECT_EQ(walks.started().size(), 5);
}

// No walk function is given, so the scanner walks the real folder on disk.
TEST(DirectorySizeScanner, SizesRealFoldersAndStopsItsWalksWhenDestroyed)
{
    TemporaryFolder folder;
    folder.write("a/one.bin", QByteArray(9000, '1'));
    auto scanner = std::make_unique<DirectorySizeScanner>(2, 1800s);
    const auto first = scanner->size(folder.path(), true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->fileCount, 1);
    folder.write("a/two.bin", QByteArray(9000, '2'));
    // The second file is not counted because the result comes from the cache until invalidate is
    // called.
    EXPECT_EQ(scanner->size(folder.path(), true), first);
    scanner->invalidate(folder.path());
    const auto second = scanner->size(folder.path(), true);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->fileCount, 2);
    EXPECT_GT(second->totalBytes, first->totalBytes);

    const auto missing = scanner->size(folder.filePath("gone"), true);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().is<TallowmereError::PathMissing>());

    // An abandoned walk may still be running; destruction stops it and waits for its thread.
    std::stop_source stop;
    // Stop is requested before the call is made, so the call fails. The walk it may have started
    // is left for the scanner's destructor to stop.
    stop.request_stop();
    EXPECT_FALSE(scanner->size(folder.path(), false, stop.get_token()));
    scanner.reset();
}

} // namespace
