// Prepares the private home of scripts/screenshots beyond its one repository: a week of free-space
// history (hourly, falling with a daily wobble) and the given folder as a watched folder, with
// a few more repositories of different sizes in it.
//   tallowmere_screenshot_fixture <folder>
#include "Persistence/JsonFileStore.h"
#include "Persistence/StorageHistoryFile.h"
#include "Persistence/StorageHistoryStore.h"
#include "Persistence/WatchedFolderStore.h"
#include "Shared/Foundation/ApplicationSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

bool git(const QString& folder, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("git"), QStringList{QStringLiteral("-c"), QStringLiteral("user.name=Dev"), QStringLiteral("-c"),
                                                     QStringLiteral("user.email=dev@example.com")} + arguments);
    return process.waitForFinished(30000) && process.exitCode() == 0;
}

// A repository with one file of `bytes` bytes committed, and a linked worktree beside it when
// `linked` names one.
bool makeRepository(const QString& folder, const QString& name, qint64 bytes, const QString& linked)
{
    const QString path = folder + QLatin1Char('/') + name;
    if (!QDir().mkpath(path) || !git(path, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")}))
        return false;
    QFile data(path + QStringLiteral("/assets.bin"));
    // Written out rather than sparse, so the sizes on disk are the sizes shown.
    if (!data.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(1 << 20, 'x');
    for (qint64 written = 0; written < bytes; written += block.size()) {
        if (data.write(block.left(static_cast<qsizetype>(std::min<qint64>(block.size(), bytes - written)))) < 0)
            return false;
    }
    data.close();
    if (!git(path, {QStringLiteral("add"), QStringLiteral(".")}) || !git(path, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Start")}))
        return false;
    if (!linked.isEmpty())
        return git(path, {QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-b"), linked,
                          folder + QLatin1Char('/') + name + QLatin1Char('-') + linked});
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tallowmere_screenshot_fixture <folder>\n");
        return 64;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!makeRepository(folder, QStringLiteral("orbit"), 48 << 20, QStringLiteral("render-cache"))
        || !makeRepository(folder, QStringLiteral("ledger"), 12 << 20, {})
        || !makeRepository(folder, QStringLiteral("pilot"), 4 << 20, QStringLiteral("spike"))) {
        std::fprintf(stderr, "Could not make the repositories under %s\n", qUtf8Printable(folder));
        return 1;
    }

    if (!ApplicationSupport::ensureDirectory(ApplicationSupport::directory())) {
        std::fprintf(stderr, "Could not make the application folder\n");
        return 1;
    }
    WatchedFolderStore folders;
    if (!folders.add(folder)) {
        std::fprintf(stderr, "Could not watch %s\n", qUtf8Printable(folder));
        return 1;
    }

    // Hourly samples of the week before now, ending near the volume's real free space.
    const QStorageInfo volume(folder);
    const qint64 total = volume.bytesTotal();
    const qint64 free = volume.bytesAvailable();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    StorageHistoryFile history;
    constexpr int hours = 7 * 24 - 1;
    for (int hour = hours; hour >= 1; --hour) {
        const double fall = 0.0009 * total * hour / 24.0;
        const double wobble = 0.004 * total * std::sin(hour / 5.0);
        const auto available = static_cast<qint64>(std::clamp(free + fall + wobble, 0.0, double(total)));
        history.samples.push_back({now.addSecs(-hour * 3600), available, total});
    }
    JsonFileStore<StorageHistoryFile> store(QString::fromLatin1(StorageHistoryStore::fileName), {}, StorageHistoryFile::coding());
    if (!store.save(history)) {
        std::fprintf(stderr, "Could not write the history\n");
        return 1;
    }
    return 0;
}
