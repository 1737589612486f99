#include "ApplicationModel/ModelTesting.h"
#include "ApplicationModel/PoolTask.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Keeps every core spinning while it lives, so the GUI thread and the pools' threads are taken
// off their cores at any point of their work, as on a loaded machine.
class BusyCores {
public:
    BusyCores()
    {
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned core = 0; core < cores; ++core)
            m_threads.emplace_back([](std::stop_token stop) {
                while (!stop.stop_requested()) {
                }
            });
    }

private:
    std::vector<std::jthread> m_threads;
};

// Runs the GUI thread's events until `done` holds, without sleeping between them.
bool eventsUntil(const std::function<bool()>& done)
{
    QTimer tick; // wakes the wait below should no event come
    tick.start(100);
    const QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace

class PoolCommands : public ModelTest {};

// A caller (a step sequence, a view's task, the review session) attaches its continuation to a
// command's future at once, while a pool thread may be finishing the call that very moment. Each
// continuation runs once, on the GUI thread, however the threads are interleaved.
TEST_F(PoolCommands, AContinuationAttachedWhileThePoolFinishesTheCallRunsOnceOnTheGuiThread)
{
    AppModel& model = makeModel();
    // Fewer commands at a time than the service pool has threads: each one starts at once, on a
    // thread that has just finished the one before.
    constexpr int rounds = 1000;
    constexpr int perRound = 4;
    QThread* const gui = QThread::currentThread();
    std::atomic<int> counted = 0;
    std::atomic<int> listed = 0;
    std::atomic<int> offTheGuiThread = 0;
    const auto where = [&] {
        if (QThread::currentThread() != gui)
            ++offTheGuiThread;
    };
    {
        const BusyCores busy;
        for (int round = 1; round <= rounds; ++round) {
            for (int command = 0; command < perRound / 2; ++command) {
                model.deliveredNotificationCount().then([&](int) {
                    where();
                    ++counted;
                });
                model.pendingNotificationIdentifiers().then(&model, [&](const QStringList&) {
                    where();
                    ++listed;
                });
            }
            ASSERT_TRUE(eventsUntil([&] { return counted + listed >= round * perRound; })) << "round " << round;
        }
    }
    QTest::qWait(20); // a continuation run a second time would run meanwhile
    EXPECT_EQ(counted, rounds * perRound / 2);
    EXPECT_EQ(listed, rounds * perRound / 2);
    EXPECT_EQ(offTheGuiThread, 0);
}

// The future of a call whose context goes first is cancelled, and what was chained on it with
// that context never runs.
TEST(PoolTask, ACallWhoseContextGoesFirstEndsCancelled)
{
    QThreadPool pool;
    auto gate = std::make_shared<QSemaphore>();
    auto context = std::make_unique<QObject>();
    QFuture<int> call = PoolTask::run(pool, context.get(), [gate] {
        gate->acquire();
        return 7;
    });
    bool chained = false;
    const QFuture<void> after = call.then(context.get(), [&](int) { chained = true; });

    context.reset();
    gate->release();
    pool.waitForDone();
    QTest::qWait(20);
    EXPECT_TRUE(call.isFinished());
    EXPECT_TRUE(call.isCanceled());
    EXPECT_TRUE(after.isCanceled());
    EXPECT_FALSE(chained);

    // With its context alive, the call's result arrives.
    QObject alive;
    const QFuture<int> answered = PoolTask::run(pool, &alive, [] { return 7; });
    ASSERT_TRUE(await(answered));
    EXPECT_FALSE(answered.isCanceled());
    EXPECT_EQ(answered.result(), 7);
}
