#include "Persistence/SingleInstanceGuard.h"

#include "Branding/Brand.h"
#include "Shared/Foundation/ApplicationSupport.h"

#include <QDir>
#include <QSysInfo>

SingleInstanceGuard::SingleInstanceGuard(QString directory)
    : m_directory(directory.isEmpty() ? ApplicationSupport::directory() : std::move(directory))
{
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

QString SingleInstanceGuard::lockFilePath() const
{
    return QDir(m_directory).filePath(QString::fromLatin1(lockFileName));
}

Result<SingleInstanceGuard::Outcome> SingleInstanceGuard::acquire()
{
    if (m_lock && m_lock->isLocked())
        return Outcome::acquired;
    if (auto folder = ApplicationSupport::ensureDirectory(m_directory); !folder)
        return std::unexpected(folder.error());

    auto lock = std::make_unique<QLockFile>(lockFilePath());
    // The instance runs for as long as the user keeps it: an old lock of a live process is never
    // stale. A lock whose process has died is still recognised and taken over.
    lock->setStaleLockTime(0);
    bool locked = lock->tryLock(0);
    // A lock file without an owner (its writer died before filling it in) is never judged stale by
    // age; it is removed only if no process holds it open.
    if (!locked && lock->error() == QLockFile::LockFailedError && !lock->getLockInfo(nullptr, nullptr, nullptr)
        && lock->removeStaleLockFile())
        locked = lock->tryLock(0);
    if (locked) {
        m_lock = std::move(lock);
        return Outcome::acquired;
    }
    switch (lock->error()) {
    case QLockFile::LockFailedError: {
        QString host;
        if (lock->getLockInfo(nullptr, &host, nullptr) && !host.isEmpty() && host != QSysInfo::machineHostName())
            m_otherHost = host;
        return Outcome::alreadyRunning;
    }
    case QLockFile::PermissionError:
        return std::unexpected(Failure(PlatformError::fileSystem(
            QStringLiteral("Could not create the lock file %1: permission denied").arg(lockFilePath()))));
    default:
        return std::unexpected(Failure(PlatformError::fileSystem(
            QStringLiteral("Could not create the lock file %1").arg(lockFilePath()))));
    }
}

QString SingleInstanceGuard::alreadyRunningMessage() const
{
    if (m_otherHost.isEmpty())
        return QStringLiteral("%1 is already running.").arg(Brand::appName);
    return QStringLiteral("%1 is already running on %2 (its lock is %3). If %1 no longer runs on %2, delete %3 "
                          "and start %1 again.")
        .arg(Brand::appName, m_otherHost, lockFilePath());
}
