// Scans one folder with the directory size scanner and prints the result as JSON, so a test can
// run a scan as an unprivileged user or with a file system mounted inside the folder.
//
//   tallowmere_scan_tree [--mount-tmpfs-at <folder>] <root>
//   tallowmere_scan_tree --walk-threads <count> <root>
//
// With --mount-tmpfs-at, the scan runs in a private mount namespace with a small tmpfs holding
// one 1 MiB file mounted at <folder>; exit status 77 means this process may not do that.
// With --walk-threads, the folder walk alone runs on that many threads and its totals are printed:
// every top-level child in listing order and the unreadable paths in the order reported.
#include "Services/FileSystem/DirectorySizeScanner.h"
#include "Services/FileSystem/DirectoryWalk.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>

namespace {

bool mountTmpfs(const QString& folder)
{
    const QByteArray target = QFile::encodeName(folder);
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("tmpfs", target.constData(), "tmpfs", 0, "size=8m") != 0)
        return false;
    QFile file(folder + QStringLiteral("/inside.dat"));
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(1024 * 1024, 'x')) == 1024 * 1024;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    if (arguments.size() == 3 && arguments.at(0) == QLatin1String("--mount-tmpfs-at")) {
        if (!mountTmpfs(arguments.at(1)))
            return 77;
        arguments = arguments.mid(2);
    }
    if (arguments.size() == 3 && arguments.at(0) == QLatin1String("--walk-threads")) {
        const QByteArray root = QFile::encodeName(arguments.at(2));
        const int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return 1;
        const auto totals = DirectoryWalk::run(fd, root, {}, arguments.at(1).toULongLong());
        if (!totals)
            return 1;
        QJsonArray children;
        for (const auto& child : totals->children)
            children.append(QJsonObject{{QStringLiteral("name"), QFile::decodeName(child.name)},
                                        {QStringLiteral("bytes"), QString::number(child.bytes)},
                                        {QStringLiteral("isDirectory"), child.isDirectory}});
        const QJsonObject output{{QStringLiteral("totalBytes"), QString::number(totals->totalBytes)},
                                 {QStringLiteral("fileCount"), QString::number(totals->fileCount)},
                                 {QStringLiteral("permissionErrorPaths"), QJsonArray::fromStringList(totals->unreadablePaths)},
                                 {QStringLiteral("children"), children}};
        std::fputs(QJsonDocument(output).toJson(QJsonDocument::Compact).constData(), stdout);
        return 0;
    }
    if (arguments.size() != 1) {
        std::fputs("usage: tallowmere_scan_tree [--mount-tmpfs-at <folder> | --walk-threads <count>] <root>\n", stderr);
        return 2;
    }

    QJsonObject output;
    const auto result = DirectorySizeScanner::scan(arguments.at(0));
    if (!result) {
        output[QStringLiteral("error")] = result.error().description();
        output[QStringLiteral("permissionDenied")] = result.error().is<TallowmereError::PermissionDenied>();
    } else {
        output[QStringLiteral("totalBytes")] = QString::number(result->totalBytes);
        output[QStringLiteral("fileCount")] = QString::number(result->fileCount);
        output[QStringLiteral("permissionErrorPaths")] = QJsonArray::fromStringList(result->permissionErrorPaths);
        QJsonArray children;
        for (const auto& child : result->largestChildren)
            children.append(QJsonObject{{QStringLiteral("path"), child.path},
                                        {QStringLiteral("bytes"), QString::number(child.bytes)},
                                        {QStringLiteral("isDirectory"), child.isDirectory}});
        output[QStringLiteral("largestChildren")] = children;
    }
    std::fputs(QJsonDocument(output).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}
