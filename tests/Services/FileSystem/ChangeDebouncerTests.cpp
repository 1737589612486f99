#include "Services/FileSystem/ChangeDebouncer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Records flushes; a flush can be held inside the callback until the test lets it go.
class Flushes {
public:
    ChangeDebouncer::FlushCallback callback()
    {
        return [this](const QSet<QString>& paths) {
            std::unique_lock lock(m_mutex);
            m_flushes.append(paths);
            ++m_running;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return !m_holding; });
            --m_running;
            m_changed.notify_all();
        };
    }
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_holding = true;
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_holding = false;
        m_changed.notify_all();
    }
    QList<QSet<QString>> waitForCount(int count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, 10s, [&] { return m_flushes.size() >= count; });
        return m_flushes;
    }
    int running() const
    {
        std::lock_guard lock(m_mutex);
        return m_running;
    }
    int count() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_flushes.size());
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<QSet<QString>> m_flushes;
    bool m_holding = false;
    int m_running = 0;
};

void waitFor(const std::function<bool()>& condition)
{
    for (int attempt = 0; attempt < 10000 && !condition(); ++attempt)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(condition());
}

class DebouncerTest : public ::testing::Test {
protected:
    // Marks, then waits until the batch's timer is asleep, so the clock can be moved past it.
    void mark(const QStringList& paths, int sleepers = 1)
    {
        debouncer.markDirty(paths);
        waitFor([&] { return clock->sleeperCount() == sleepers; });
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    const QDateTime start = clock->now();
    Flushes flushes;
    ChangeDebouncer debouncer{10s, flushes.callback(), clock};
};

TEST_F(DebouncerTest, ABatchFlushesOnceASettleIntervalAfterItsFirstChange)
{
    EXPECT_EQ(debouncer.lastFlush(), ChangeDebouncer::distantPast());
    mark({"/a"});
    clock->advance(9s);
    mark({"/a", "/b"}); // joins the batch; its timer is not restarted
    EXPECT_EQ(flushes.count(), 0);
    clock->advance(1s);

    const auto flushed = flushes.waitForCount(1);
    ASSERT_EQ(flushed.size(), 1);
    EXPECT_EQ(flushed.first(), QSet<QString>({"/a", "/b"}));
    EXPECT_EQ(debouncer.lastFlush(), start.addSecs(10));
    waitFor([&] { return !debouncer.hasPendingFlush(); });
}

TEST_F(DebouncerTest, AnEmptyBatchFlushesNothing)
{
    mark({});
    EXPECT_TRUE(debouncer.hasPendingFlush());
    clock->advance(10s);
    waitFor([&] { return !debouncer.hasPendingFlush(); });
    EXPECT_EQ(flushes.count(), 0);
    EXPECT_EQ(debouncer.lastFlush(), ChangeDebouncer::distantPast());
}

TEST_F(DebouncerTest, PathsMarkedDuringAFlushStartTheNextBatch)
{
    flushes.hold();
    mark({"/a"});
    clock->advance(10s);
    waitFor([&] { return flushes.running() == 1; });

    mark({"/c"}); // a new timer starts while the first callback is still running
    clock->advance(10s);
    waitFor([&] { return flushes.running() == 2; });
    flushes.release();

    const auto flushed = flushes.waitForCount(2);
    ASSERT_EQ(flushed.size(), 2);
    EXPECT_EQ(flushed.at(0), QSet<QString>({"/a"}));
    EXPECT_EQ(flushed.at(1), QSet<QString>({"/c"}));
    EXPECT_EQ(debouncer.lastFlush(), start.addSecs(20));
}

TEST(ChangeDebouncer, DestructionDropsASettlingBatch)
{
    Flushes flushes;
    auto clock = std::make_shared<ManualClock>();
    auto debouncer = std::make_unique<ChangeDebouncer>(10s, flushes.callback(), clock);
    debouncer->markDirty({"/a"});
    waitFor([&] { return clock->sleeperCount() == 1; });
    debouncer.reset();
    EXPECT_EQ(clock->sleeperCount(), 0);
    EXPECT_EQ(flushes.count(), 0);
}

} // namespace
