/*
 * Tests for StepSequence::run, which starts a list of future-returning steps one after another
 * under a QObject context, and for the order in which ScanNow starts its work. ManualSteps gives
 * three steps backed by QPromises that the test finishes or cancels by hand. Each step records its
 * index in `started` when it begins, so the tests can check that step n+1 starts only after step
 * n's future has ended. They also check that a cancelled step still lets the next one run, and
 * that destroying the context cancels the whole sequence and starts nothing more.
 */
#include "ApplicationModel/ModelTesting.h"

#include "ApplicationModel/ScanNow.h"
#include "ApplicationModel/StepSequence.h"

#include <QPromise>

#include <memory>

namespace {

// Three steps whose futures the test finishes (or cancels) by hand; each logs when it starts.
struct ManualSteps {
    QStringList started;
    // ManualSteps owns the promises, so each future stays running until the test calls finish() on
    // it.
    std::array<QPromise<void>, 3> promises;

    QList<StepSequence::Step> steps()
    {
        QList<StepSequence::Step> list;
        for (int i = 0; i < 3; ++i) {
            // The lambda captures `this`, so the ManualSteps object must outlive the sequence;
            // each test keeps it on the stack for its whole body.
            list.append([this, i] {
                started.append(QString::number(i));
                // The promise is started before its future is handed out, so the sequence sees a
                // running future that is not finished.
                promises[i].start();
                return promises[i].future();
            });
        }
        return list;
    }
};

} // namespace

TEST(StepSequence, EachStepStartsOnlyAfterTheOneBeforeHasFinished)
{
    ManualSteps manual;
    QObject context;
    const QFuture<void> all = StepSequence::run(&context, manual.steps());
    // The first step starts synchronously inside run(), so "0" is already logged when run()
    // returns.
    EXPECT_EQ(manual.started, QStringList{"0"});
    // Spinning the event loop for 20 ms shows that nothing else starts while step 0's future is
    // still running.
    QTest::qWait(20);
    EXPECT_EQ(manual.started, QStringList{"0"});

    manual.promises[0].finish();
    // The next step starts from the event loop, not inside finish(), so the test waits up to 5 s
    // for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return manual.started.size() == 2; }, 5000));
    QTest::qWait(20);
    EXPECT_EQ(manual.started, (QStringList{"0", "1"}));

    // A cancelled step is a step that has ended: the next one still runs.
    manual.promises[1].future().cancel();
    manual.promises[1].finish();
    EXPECT_TRUE(QTest::qWaitFor([&] { return manual.started.size() == 3; }, 5000));
    // The combined future is still unfinished while the last step runs.
    EXPECT_FALSE(all.isFinished());
    manual.promises[2].finish();
    EXPECT_TRUE(await(all));
    // A cancelled middle step does not make the combined future cancelled.
    EXPECT_FALSE(all.isCanceled());
}

TEST(StepSequence, StopsWhenItsContextGoes)
{
    ManualSteps manual;
    auto context = std::make_unique<QObject>();
    const QFuture<void> all = StepSequence::run(context.get(), manual.steps());
    // Destroying the context finishes and cancels `all` at once; the checks below run without
    // spinning the event loop.
    context.reset();
    EXPECT_TRUE(all.isFinished());
    EXPECT_TRUE(all.isCanceled());
    // Step 0 ends after the context is gone, and step 1 must still never start.
    manual.promises[0].finish();
    QTest::qWait(20);
    EXPECT_EQ(manual.started, QStringList{"0"});
}

TEST_F(ModelTest, ScanNowReadsTheStorageBeforeAnythingElse)
{
    AppModel& app = makeModel();
    EXPECT_TRUE(await(ScanNow::start(app)));
    const QStringList events = doubles.log->events();
    ASSERT_FALSE(events.isEmpty());
    // The doubles' event log must open with the storage read, ahead of any other work ScanNow
    // starts.
    EXPECT_EQ(events.first(), "storage");
}
