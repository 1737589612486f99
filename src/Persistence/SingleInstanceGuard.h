#pragma once

#include "Shared/Errors/Failure.h"

#include <QLockFile>
#include <QString>

#include <memory>

// Keeps the program to one running instance per user, so two instances never overwrite each
// other's files in the application folder. The lock is held until the guard is destroyed; a lock
// left behind by an instance that died is taken over.
//
// A lock written on another machine (a home folder shared over the network) is never taken over:
// whether its process still runs cannot be told from here, and two instances on one home would
// run two cleanups of the same repositories. The message then names that machine and the lock
// file for the user to delete once the instance there is gone.
class SingleInstanceGuard {
public:
    enum class Outcome {
        // This instance holds the lock.
        acquired,
        // Another running instance holds it: this one must leave every file alone and quit.
        alreadyRunning,
    };

    static constexpr auto lockFileName = "Tallowmere.lock";

    // The lock file lives in `directory` (the application folder unless given).
    explicit SingleInstanceGuard(QString directory = {});
    ~SingleInstanceGuard();

    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // Creates the folder if needed, then takes the lock without waiting. Fails when the lock file
    // cannot be created at all (for example a read-only folder).
    Result<Outcome> acquire();

    QString lockFilePath() const;

    // What a second instance tells the user, after acquire() found the lock held.
    QString alreadyRunningMessage() const;

private:
    QString m_directory;
    // The machine named in the lock that turned this instance away, when it is not this one.
    QString m_otherHost;
    std::unique_ptr<QLockFile> m_lock;
};
