/*
 * Makes named fixture folders once per test program and per program and git build, and shares them
 * between processes. Recipe objects register a maker under a name at static initialisation. made()
 * works out a folder beside the program whose name carries a stamp. It takes an exclusive flock on
 * a lock file for that name, then either returns the folder if its ".made" marker exists, or
 * removes older folders and runs the maker. The marker is written only after the maker succeeds.
 * makeAll() asks for every registered name.
 */
#include "Support/SharedFixtureFolder.h"

#include "Support/GitSandbox.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A function-local static is built on first use, so a Recipe in another file's static
// initialisation finds it whatever the order.
QMap<QString, SharedFixtureFolder::Make>& recipes()
{
    static QMap<QString, SharedFixtureFolder::Make> known;
    return known;
}

} // namespace

SharedFixtureFolder::Recipe::Recipe(const QString& name, Make make)
{
    recipes().insert(name, make);
}

bool SharedFixtureFolder::makeAll()
{
    bool madeAll = true;
    // made() stays on the left of &&, so every folder is attempted even after one fails.
    for (const QString& name : recipes().keys())
        madeAll = !made(name).isEmpty() && madeAll;
    return madeAll;
}

QString SharedFixtureFolder::made(const QString& name)
{
    const Make make = recipes().value(name);
    if (!make) {
        ADD_FAILURE() << "no way to make the shared fixture " << name.toStdString() << " is known";
        return {};
    }
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // For a program "/build/tests/foo" the folders go in "/build/tests/shared-fixtures/foo".
    const QDir place(program.absolutePath() + QStringLiteral("/shared-fixtures/") + program.fileName());
    if (!place.mkpath(QStringLiteral("."))) {
        ADD_FAILURE() << "could not make " << place.path().toStdString();
        return {};
    }
    const QFileInfo git(GitSandbox::gitPath());
    // A rebuilt program or a replaced git changes the stamp and so the folder name, e.g.
    // "repos-1700000000000-204800-1690000000000".
    const QString stamp = QString::number(program.lastModified().toMSecsSinceEpoch()) + QLatin1Char('-')
                        + QString::number(program.size()) + QLatin1Char('-')
                        + QString::number(git.lastModified().toMSecsSinceEpoch());
    const QString folder = place.filePath(name + QLatin1Char('-') + stamp);

    // Held until this process has the folder or has given up making it; the system lets go of it
    // should the process end first.
    const int lock = ::open(QFile::encodeName(place.filePath(name + QStringLiteral(".lock"))).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // flock blocks until another process that is making the folder closes its descriptor.
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
        ADD_FAILURE() << "could not lock the shared fixture " << name.toStdString() << ": " << std::strerror(errno);
        if (lock >= 0)
            ::close(lock);
        return {};
    }
    const auto unlock = qScopeGuard([lock] { ::close(lock); });
    // Made where it stays (what it holds may name its own path), and marked once whole.
    const QString whole = folder + QStringLiteral(".made");
    // The marker is written only after a maker succeeded, so a folder without one was left
    // unfinished.
    if (QFileInfo::exists(whole))
        return folder;

    // What an earlier build of the program left, or a making that did not finish.
    for (const QString& old : place.entryList({name + QStringLiteral("-*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString path = place.filePath(old);
        if (QFileInfo(path).isDir())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
    if (!place.mkpath(folder)) {
        ADD_FAILURE() << "could not make " << folder.toStdString();
        return {};
    }
    make(folder);
    // Any test failure recorded so far, or a marker that cannot be created, means the folder is
    // thrown away, so the next request makes it anew.
    if (::testing::Test::HasFailure() || !QFile(whole).open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "the shared fixture " << name.toStdString() << " could not be made";
        QDir(folder).removeRecursively();
        return {};
    }
    return folder;
}
