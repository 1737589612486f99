/*
 * Tests whenFrameWithPropertySwapped, which calls back once a frame drawn with a named window
 * property set has been swapped. makeWindow builds a QML window with a bool ready property, and
 * drawFrames forces a number of swaps and waits for each. The software scene graph keeps rendering
 * off the GPU. The shared counters are atomic because direct connections to scene graph signals
 * may run on the render thread.
 */
#include "App/FrameWithProperty.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

class FrameWithProperty : public ::testing::Test {
protected:
    void SetUp() override { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    std::unique_ptr<QQuickWindow> makeWindow(bool ready)
    {
        QQmlComponent component(&engine);
        component.setData(QByteArrayLiteral("import QtQuick\nWindow { property bool ready: false; width: 200; height: 120 }\n"), QUrl());
        // Null when the component cannot be created, which each test asserts before going on.
        auto window = std::unique_ptr<QQuickWindow>(qobject_cast<QQuickWindow*>(component.create()));
        if (window)
            window->setProperty("ready", ready);
        return window;
    }

    static void drawFrames(QQuickWindow& window, int count)
    {
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        for (int frame = 0; frame < count; ++frame) {
            window.update();
            ASSERT_TRUE(frames.wait(10'000));
        }
    }

    QQmlEngine engine;
};

// Frames drawn before the property is set do not count; the first one synchronized after it does,
// and no later one.
TEST_F(FrameWithProperty, ReportsOnlyTheFirstFrameTakenAfterThePropertyIsSet)
{
    const auto window = makeWindow(false);
    ASSERT_TRUE(window);
    std::atomic<bool> readySet = false;
    std::atomic<int> synchronizedSinceReady = 0;
    // Counts the synchronizations that begin after readySet marks the property as set.
    QObject::connect(
        window.get(), &QQuickWindow::beforeSynchronizing, window.get(),
        [&] {
            if (readySet)
                ++synchronizedSinceReady;
        },
        Qt::DirectConnection);
    std::atomic<int> reports = 0;
    std::atomic<int> synchronizedAtReport = -1;
    whenFrameWithPropertySwapped(*window, QByteArrayLiteral("ready"), [&] {
        ++reports;
        synchronizedAtReport = synchronizedSinceReady.load();
    });

    window->show();
    drawFrames(*window, 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 0);

    readySet = true;
    window->setProperty("ready", true);
    window->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports > 0; }, 10'000));
    // At least one synchronization came after the set, so the reported frame carried the new
    // value.
    EXPECT_GE(synchronizedAtReport, 1);
    drawFrames(*window, 2);
    // Clearing the property, setting it again and drawing more frames must not report a second
    // time.
    window->setProperty("ready", false);
    window->setProperty("ready", true);
    drawFrames(*window, 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 1);
}

// Set before the window is shown: its first frame is the one.
TEST_F(FrameWithProperty, ReportsTheFirstFrameWhenThePropertyIsSetAlready)
{
    const auto window = makeWindow(true);
    ASSERT_TRUE(window);
    std::atomic<int> swapsAtReport = -1;
    std::atomic<int> swaps = 0;
    // Connected before the report, so on the first swap the counter is already one when the report
    // reads it.
    QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [&] { ++swaps; }, Qt::DirectConnection);
    whenFrameWithPropertySwapped(*window, QByteArrayLiteral("ready"), [&] { swapsAtReport = swaps.load(); });

    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return swapsAtReport >= 0; }, 10'000));
    EXPECT_EQ(swapsAtReport, 1);
}

} // namespace
