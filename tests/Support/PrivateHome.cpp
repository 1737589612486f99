// Keeps the private HOME and XDG folders every test program runs with.
#include "Support/PrivateHome.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

PrivateHome::PrivateHome() : m_root(QDir::tempPath() + QStringLiteral("/tallowmere-tests-XXXXXX"))
{
    if (!m_root.isValid())
        return;
    // Creates a folder under the temporary root and points the variable at it. The 1 replaces any
    // value already set.
    const auto prepare = [this](const char* variable, const QString& name) {
        const QString path = m_root.filePath(name);
        QDir().mkpath(path);
        ::setenv(variable, QFile::encodeName(path).constData(), 1);
        return path;
    };
    prepare("HOME", QStringLiteral("home"));
    prepare("XDG_CONFIG_HOME", QStringLiteral("config"));
    prepare("XDG_DATA_HOME", QStringLiteral("data"));
    prepare("XDG_CACHE_HOME", QStringLiteral("cache"));
    const QString runtime = prepare("XDG_RUNTIME_DIR", QStringLiteral("runtime"));
    // Limits the runtime folder to its owner, the 0700 that the XDG base directory specification
    // requires.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
