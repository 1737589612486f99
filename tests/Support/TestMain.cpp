// The entry point of every C++ test executable: private HOME and XDG folders (so no test reads
// or writes the user's files), then a QCoreApplication, then GoogleTest.
#include "Support/UnprivilegedChild.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // A child started to run one check as an ordinary user does only that.
    if (const auto status = UnprivilegedChild::runIfRequested(argc, argv))
        return *status;

    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tallowmere-tests-XXXXXX"));
    if (!root.isValid())
        return 1;
    const auto prepare = [&](const char* variable, const QString& name) {
        const QString path = root.filePath(name);
        QDir().mkpath(path);
        ::setenv(variable, QFile::encodeName(path).constData(), 1);
        return path;
    };
    prepare("HOME", QStringLiteral("home"));
    prepare("XDG_CONFIG_HOME", QStringLiteral("config"));
    prepare("XDG_DATA_HOME", QStringLiteral("data"));
    prepare("XDG_CACHE_HOME", QStringLiteral("cache"));
    const QString runtime = prepare("XDG_RUNTIME_DIR", QStringLiteral("runtime"));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QCoreApplication application(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
