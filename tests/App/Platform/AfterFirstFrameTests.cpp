/*
 * Checks that afterFirstFrame runs its work once after the window's first frame has been swapped,
 * and still runs it once when the window draws no frame. The software scene graph lets these tests
 * draw without a GPU.
 */
#include "App/AfterFirstFrame.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class AfterFirstFrame : public ::testing::Test {
protected:
    void SetUp() override { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }
};

TEST_F(AfterFirstFrame, RunsOnceTheFirstFrameIsOnScreenAndNeverAgain)
{
    QQuickWindow window;
    window.resize(200, 120);
    bool framed = false;
    // A direct connection, so framed is set during the swap itself, before any queued work runs.
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { framed = true; }, Qt::DirectConnection);
    int runs = 0;
    afterFirstFrame(window, [&] {
        EXPECT_TRUE(framed);
        ++runs;
    });
    // The window is not shown yet: no frame and no run.
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);

    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 10'000));
    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    // Two more frames must not run the work again.
    for (int frame = 0; frame < 2; ++frame) {
        window.update();
        ASSERT_TRUE(frames.wait(10'000));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

// A window that is not exposed draws no frame; the work still runs, once.
TEST_F(AfterFirstFrame, RunsForAWindowThatDrawsNoFrame)
{
    QQuickWindow window;
    int runs = 0;
    afterFirstFrame(window, [&] { ++runs; });
    // Runs while the window is still hidden; showing it later and drawing a frame adds no second
    // run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 10'000));
    window.show();
    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    ASSERT_TRUE(frames.wait(10'000));
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

} // namespace
