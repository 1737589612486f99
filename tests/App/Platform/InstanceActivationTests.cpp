/*
 * Tests that a second start of the program reaches the running one through a local socket at a
 * path inside a temporary folder. One InstanceActivation listens and runs its callback for each
 * valid show request, and the static requestShow sends such a request, returning false when no one
 * answers. Delivery happens on the event loop, so every check waits for the callback count to
 * change.
 */
#include "App/InstanceActivation.h"
#include "Support/TemporaryFolder.h"

#include <QFile>
#include <QLocalSocket>
#include <QTest>

#include <gtest/gtest.h>

class InstanceActivationTest : public ::testing::Test {
protected:
    QString socketPath() const { return folder.filePath(QStringLiteral("tallowmere.socket")); }

    TemporaryFolder folder;
};

TEST_F(InstanceActivationTest, SecondStartShowsTheRunningWindow)
{
    int shown = 0;
    InstanceActivation running(socketPath());
    // The callback runs once for each accepted request, so the counter measures how many requests
    // got through.
    ASSERT_TRUE(running.listen([&] { ++shown; }));

    EXPECT_TRUE(InstanceActivation::requestShow(socketPath()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 1; }, 5000));
    EXPECT_TRUE(InstanceActivation::requestShow(socketPath()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 2; }, 5000));
}

TEST_F(InstanceActivationTest, NobodyListeningIsNoActivation)
{
    EXPECT_FALSE(InstanceActivation::requestShow(socketPath(), 500));
}

TEST_F(InstanceActivationTest, ListensInPlaceOfWhatADeadInstanceLeft)
{
    {
        InstanceActivation dead(socketPath());
        // An empty callback is enough here: the instance is only there to leave its socket behind
        // when it goes out of scope.
        ASSERT_TRUE(dead.listen({}));
    }
    // An ordinary file now sits at the socket path, as a crash could leave it, and the next
    // listener must still succeed over it.
    QFile leftover(socketPath());
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    int shown = 0;
    InstanceActivation running(socketPath());
    ASSERT_TRUE(running.listen([&] { ++shown; }));
    EXPECT_TRUE(InstanceActivation::requestShow(socketPath()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 1; }, 5000));
}

TEST_F(InstanceActivationTest, AnythingButTheRequestIsIgnored)
{
    int shown = 0;
    InstanceActivation running(socketPath());
    ASSERT_TRUE(running.listen([&] { ++shown; }));
    // Each message is wrong in its own way: another command, a request sent twice in one message,
    // and a request cut short.
    for (const QByteArray& message : {QByteArray("quit\n"), QByteArray("show\nshow\n"), QByteArray("sh")}) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(message);
        ASSERT_TRUE(socket.waitForBytesWritten(2000));
        socket.disconnectFromServer();
    }
    // No signal reports a message that was ignored, so a fixed wait stands in for one before the
    // count is checked.
    QTest::qWait(200);
    EXPECT_EQ(shown, 0);
}
