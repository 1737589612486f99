// The entry point of every C++ test executable: private HOME and XDG folders (so no test reads
// or writes the user's files), then a QCoreApplication, then GoogleTest; or, given
// "--make-shared-fixtures", the program's shared fixtures only (see SharedFixtureFolder).
#include "Support/PrivateHome.h"
#include "Support/SharedFixtureFolder.h"
#include "Support/UnprivilegedChild.h"

#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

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
    if (argc == 2 && std::strcmp(argv[1], "--make-shared-fixtures") == 0)
        return SharedFixtureFolder::makeAll() ? 0 : 1;
    return RUN_ALL_TESTS();
}
