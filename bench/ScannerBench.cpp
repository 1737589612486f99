// Times the directory size scanner against `du -s -B1` on one generated tree, warm cache.
//
//   tallowmere_bench_scanner <tree folder> [repetitions]
//
// The tree (200,000 files in 20,220 folders, mixed sizes, a few sparse and hidden files) is made
// on the first run and kept; a marker file inside records that it is complete.
#include "BenchSupport.h"
#include "Services/FileSystem/DirectorySizeScanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Bench::median;
using Bench::out;

using Bench::GeneratedTree::completeMarker;
using Bench::GeneratedTree::filesPerLeaf;
using Bench::GeneratedTree::leafFolders;
using Bench::GeneratedTree::middleFolders;
using Bench::GeneratedTree::topFolders;


// Mostly small files, some of a few pages, and one in a hundred large but sparse.
void writeFile(const QByteArray& path, std::mt19937& random, const std::vector<char>& data)
{
    // Each file is created or truncated, so files left by an interrupted generation are
    // overwritten; a failed open prints the path with the system error and ends the process.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.constData());
        std::exit(1);
    }
    // One draw from 0 to 99 picks the size class: 0–19 empty, 20–59 from 1 to 1023 bytes, 60–89
    // from 1 KiB to just under 16 KiB, 90–98 from 16 KiB to just under 64 KiB, and 99 sparse. For
    // example, a draw of 75 gives 1024 + random() % 15360 bytes. The largest size, 65535, still
    // fits in the 64 KiB buffer.
    const unsigned kind = random() % 100;
    std::size_t size = 0;
    if (kind < 20)
        size = 0;
    else if (kind < 60)
        size = 1 + random() % 1023;
    else if (kind < 90)
        size = 1024 + random() % (15 * 1024);
    else if (kind < 99)
        size = 16 * 1024 + random() % (48 * 1024);
    if (size > 0 && ::write(fd, data.data(), size) != static_cast<ssize_t>(size))
        std::exit(1);
    // For a draw of 99, 4096 bytes are written at offset 512 KiB and the file is then truncated to
    // 1 MiB. On file systems with holes, its length is 1 MiB but only about one page has blocks.
    if (kind == 99) {
        if (::pwrite(fd, data.data(), 4096, 512 * 1024) != 4096 || ::ftruncate(fd, 1024 * 1024) != 0)
            std::exit(1);
    }
    ::close(fd);
}

// The tree is removed and built again from nothing. The fixed seed yields the same sequence of
// sizes on every generation, so trees made on different runs match.
void makeTree(const QString& root)
{
    out() << "generating tree in " << root << " ..." << Qt::endl;
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    std::mt19937 random(20260101);
    const std::vector<char> data(64 * 1024, 'x');
    for (int top = 0; top < topFolders; ++top) {
        for (int middle = 0; middle < middleFolders; ++middle) {
            for (int leaf = 0; leaf < leafFolders; ++leaf) {
                const QString folder = QStringLiteral("%1/top%2/mid%3/leaf%4").arg(root).arg(top).arg(middle).arg(leaf);
                QDir().mkpath(folder);
                for (int file = 0; file < filesPerLeaf; ++file) {
                    // The first file of every tenth leaf is named ".hidden0" instead of
                    // "file0.dat", which gives 2,000 hidden files among the 20,000 leaves.
                    const QString name = (file == 0 && leaf % 10 == 0) ? QStringLiteral("/.hidden%1") : QStringLiteral("/file%1.dat");
                    writeFile(QFile::encodeName(folder + name.arg(file)), random, data);
                }
            }
        }
    }
    // The marker is written only after every file exists, so an interrupted generation leaves no
    // marker and the next run rebuilds the tree. The sync flushes the writes before any timing
    // starts.
    QFile marker(root + QLatin1Char('/') + QLatin1String(completeMarker));
    marker.open(QIODevice::WriteOnly);
    ::sync();
}


// One timed run: wall seconds, the byte total reported, and the file count, which stays 0 for du.
struct Run {
    double seconds = 0;
    qint64 bytes = 0;
    qint64 files = 0;
};

Run runScanner(const QString& root)
{
    QElapsedTimer timer;
    timer.start();
    const auto result = DirectorySizeScanner::scan(root);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!result) {
        out() << "scanner failed: " << result.error().description() << Qt::endl;
        std::exit(1);
    }
    return {seconds, result->totalBytes, result->fileCount};
}

Run runDu(const QString& root)
{
    QProcess du;
    QElapsedTimer timer;
    timer.start();
    // `du -s -B1` prints one line, "<bytes><tab><path>". waitForFinished(-1) waits with no time
    // limit.
    du.start(QStringLiteral("/usr/bin/du"), {QStringLiteral("-s"), QStringLiteral("-B1"), root});
    du.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (du.exitStatus() != QProcess::NormalExit || du.exitCode() != 0) {
        out() << "du failed: " << du.readAllStandardError() << Qt::endl;
        std::exit(1);
    }
    // Only the figure before the first tab is parsed. Output that does not parse gives 0, and the
    // totals then differ.
    return {seconds, du.readAllStandardOutput().split('\t').value(0).trimmed().toLongLong(), 0};
}

QString secondsText(double seconds) { return QString::number(seconds, 'f', 3) + QStringLiteral(" s"); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2) {
        out() << "usage: " << arguments.value(0) << " <tree folder> [repetitions]" << Qt::endl;
        return 2;
    }
    const QString root = QDir(arguments.at(1)).absolutePath();
    const int repetitions = std::max(1, arguments.value(2, QStringLiteral("5")).toInt());
    if (!QFile::exists(root + QLatin1Char('/') + QLatin1String(completeMarker)))
        makeTree(root);

    // Warm the cache with one untimed pass of each.
    runScanner(root);
    runDu(root);

    std::vector<double> scannerTimes;
    std::vector<double> duTimes;
    Run scanner;
    Run du;
    // The scanner and du alternate so both see the same cache state. Only the last repetition's
    // byte counts are kept for the comparison.
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        scanner = runScanner(root);
        du = runDu(root);
        scannerTimes.push_back(scanner.seconds);
        duTimes.push_back(du.seconds);
    }

    struct stat rootStatus {};
    ::stat(QFile::encodeName(root).constData(), &rootStatus);
    // st_blocks is counted in 512-byte units, so 8 blocks add 4096 bytes to the scanner's total
    // before it is compared with du's.
    const qint64 rootOwnBytes = static_cast<qint64>(rootStatus.st_blocks) * 512;
    const double scannerMedian = median(scannerTimes);
    const double duMedian = median(duTimes);

    out() << "tree: " << root << Qt::endl;
    out() << "scanner: " << scanner.bytes << " bytes in " << scanner.files << " files (du also counts the root folder's own "
          << rootOwnBytes << " bytes: " << scanner.bytes + rootOwnBytes << ")" << Qt::endl;
    out() << "du -s -B1: " << du.bytes << " bytes" << Qt::endl;
    out() << "totals " << (scanner.bytes + rootOwnBytes == du.bytes ? "equal" : "DIFFER") << Qt::endl;
    out() << "scanner median " << secondsText(scannerMedian) << " over " << repetitions << " runs; du median "
          << secondsText(duMedian) << Qt::endl;
    out() << "ratio " << QString::number(scannerMedian / duMedian, 'f', 2) << Qt::endl;
    // The exit status is 1 when the totals differ, so a script can detect a mismatch.
    return scanner.bytes + rootOwnBytes == du.bytes ? 0 : 1;
}
