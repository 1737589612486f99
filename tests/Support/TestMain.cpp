// The entry point of every C++ test executable: private HOME and XDG folders (so no test reads
// or writes the user's files), then a QCoreApplication, then GoogleTest.
#include "Support/PrivateHome.h"
#include "Support/UnprivilegedChild.h"

#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // A child started to run one check as an ordinary user does only that.
    if (const auto status = UnprivilegedChild::runIfRequested(argc, argv))
        return *status;

    const PrivateHome home;
    if (!home.isValid())
        return 1;

    QCoreApplication application(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
