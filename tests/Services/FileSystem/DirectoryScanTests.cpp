#include "Services/FileSystem/DirectorySizeScanner.h"
#include "Services/FileSystem/DirectoryWalk.h"
#include "Support/TemporaryFolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Allocated bytes as `du` counts them (it includes the folder itself).
qint64 duBytes(const QString& path)
{
    QProcess du;
    du.start(QStringLiteral("/usr/bin/du"), {QStringLiteral("-s"), QStringLiteral("-B1"), path});
    du.waitForFinished();
    return du.readAllStandardOutput().split('\t').value(0).toLongLong();
}

qint64 ownBytes(const QString& path)
{
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return static_cast<qint64>(status.st_blocks) * 512;
}

void makeSparse(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.seek(4 * 1024 * 1024);
    file.write("end");
}

TEST(DirectoryScan, CountsWhatDuCountsBeneathTheRoot)
{
    TemporaryFolder folder;
    folder.write("top.txt", QByteArray(100, 'a'));
    folder.write(".hidden-file", QByteArray(9000, 'h'));
    folder.write(".hidden-folder/inside.bin", QByteArray(20000, 'i'));
    folder.write("src/main.cpp", QByteArray(3000, 'm'));
    folder.write("src/nested/deeper/data.bin", QByteArray(70000, 'd'));
    folder.write("App.app/Contents/Info.plist", QByteArray(500, 'p'));
    folder.write("empty.dat", {});
    folder.makeFolder("empty-folder");
    makeSparse(folder.filePath("sparse.img"));
    // Deeper than the walk keeps folders open at once, so it has to come back to closed ones.
    QString chain = QStringLiteral("chain");
    for (int level = 0; level < 100; ++level) {
        chain += QStringLiteral("/d");
        if (level % 10 == 9)
            folder.write(chain + QStringLiteral("/f.bin"), QByteArray(5000, 'c'));
    }
    folder.write(chain + QStringLiteral("/bottom.bin"), QByteArray(12000, 'b'));
    const int files = 8 + 10 + 1; // the eight named above, ten in the chain, the bottom one

    const auto result = DirectorySizeScanner::scan(folder.path() + QStringLiteral("/"));
    ASSERT_TRUE(result) << result.error().description().toStdString();
    EXPECT_EQ(result->path, folder.path());
    EXPECT_EQ(result->totalBytes, duBytes(folder.path()) - ownBytes(folder.path()));
    EXPECT_EQ(result->fileCount, files);
    EXPECT_TRUE(result->isEstimated);
    EXPECT_TRUE(result->permissionErrorPaths.isEmpty());
    EXPECT_GE(result->duration.count(), 0.0);
    EXPECT_TRUE(result->scannedAt.isValid());

    // Every top-level entry is a child here, with the bytes of everything beneath it.
    ASSERT_EQ(result->largestChildren.size(), 9u);
    qint64 previous = std::numeric_limits<qint64>::max();
    for (const auto& child : result->largestChildren) {
        EXPECT_LE(child.bytes, previous);
        previous = child.bytes;
        EXPECT_EQ(child.id(), child.path);
        const qint64 expected = child.isDirectory ? duBytes(child.path) : ownBytes(child.path);
        EXPECT_EQ(child.bytes, expected) << child.path.toStdString();
        EXPECT_EQ(child.isDirectory, QFileInfo(child.path).isDir()) << child.path.toStdString();
    }
    EXPECT_EQ(result->largestChildren.front().path, folder.filePath("chain"));
}

TEST(DirectoryScan, SingleFilesEmptyFoldersAndMissingPaths)
{
    TemporaryFolder folder;
    const QString file = folder.write("one.bin", QByteArray(10000, 'x'));
    const auto single = DirectorySizeScanner::scan(file);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->fileCount, 1);
    EXPECT_EQ(single->totalBytes, duBytes(file));
    EXPECT_TRUE(single->largestChildren.empty());
    EXPECT_EQ(single->duration.count(), 0.0);
    EXPECT_EQ(DirectorySizeScanner::allocatedSize(file), duBytes(file));

    const auto empty = DirectorySizeScanner::scan(folder.makeFolder("empty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->totalBytes, 0);
    EXPECT_EQ(empty->fileCount, 0);
    EXPECT_TRUE(empty->largestChildren.empty());

    const auto missing = DirectorySizeScanner::scan(folder.path() + QStringLiteral("/./gone/"));
    ASSERT_FALSE(missing);
    ASSERT_TRUE(missing.error().is<TallowmereError::PathMissing>());
    EXPECT_EQ(missing.error().as<TallowmereError::PathMissing>()->path, folder.filePath("gone"));
    EXPECT_FALSE(DirectorySizeScanner::allocatedSize(folder.filePath("gone")));
}

TEST(DirectoryScan, KeepsTheTwelveLargestChildrenLargestFirst)
{
    TemporaryFolder folder;
    for (int index = 1; index <= 13; ++index) {
        const QByteArray contents(index * 8192, 'x');
        if (index % 2)
            folder.write(QStringLiteral("folder%1/inside.bin").arg(index), contents);
        else
            folder.write(QStringLiteral("file%1.bin").arg(index), contents);
    }
    const auto result = DirectorySizeScanner::scan(folder.path());
    ASSERT_TRUE(result);
    ASSERT_EQ(result->largestChildren.size(), 12u);
    for (int rank = 0; rank < 12; ++rank) {
        const int index = 13 - rank;
        const auto& child = result->largestChildren[static_cast<std::size_t>(rank)];
        const QString name = index % 2 ? QStringLiteral("folder%1") : QStringLiteral("file%1.bin");
        EXPECT_EQ(child.path, folder.filePath(name.arg(index)));
        EXPECT_EQ(child.isDirectory, index % 2 == 1);
    }
}

TEST(DirectoryScan, SymbolicLinksAreNeitherFollowedNorSized)
{
    TemporaryFolder outside;
    outside.write("big/blob.bin", QByteArray(512 * 1024, 'b'));
    TemporaryFolder folder;
    folder.write("real.bin", QByteArray(4096, 'r'));
    folder.makeFolder("sub");
    QFile::link(outside.filePath("big"), folder.filePath("link-to-folder"));
    QFile::link(outside.filePath("big/blob.bin"), folder.filePath("sub/link-to-file"));
    QFile::link(folder.filePath("nowhere"), folder.filePath("dangling"));

    const auto result = DirectorySizeScanner::scan(folder.path());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->fileCount, 1);
    EXPECT_EQ(result->totalBytes, ownBytes(folder.filePath("real.bin")) + ownBytes(folder.filePath("sub")));
    ASSERT_EQ(result->largestChildren.size(), 2u);
    for (const auto& child : result->largestChildren)
        EXPECT_TRUE(child.path == folder.filePath("real.bin") || child.path == folder.filePath("sub")) << child.path.toStdString();

    // A root that is itself a link is walked where it leads, under the name it was given.
    const auto throughLink = DirectorySizeScanner::scan(folder.filePath("link-to-folder"));
    ASSERT_TRUE(throughLink);
    EXPECT_EQ(throughLink->path, folder.filePath("link-to-folder"));
    EXPECT_EQ(throughLink->totalBytes, duBytes(outside.filePath("big")) - ownBytes(outside.filePath("big")));
    EXPECT_EQ(throughLink->largestChildren.at(0).path, folder.filePath("link-to-folder/blob.bin"));
}

TEST(DirectoryScan, TellsWhetherAGitRepositoryLiesAnywhereBeneath)
{
    struct Case {
        const char* name;
        QStringList files;
        bool holdsGitRepository;
    };
    QString deep = QStringLiteral("deep");
    for (int level = 0; level < 100; ++level)
        deep += QStringLiteral("/d");
    const Case cases[]{
        {"look-alikes only", {".github/workflows/ci.yml", ".gitignore", ".gitmodules", "x.git/HEAD", "git/HEAD"}, false},
        {"a repository's folder deep down", {"vendored/lib/src/.git/HEAD", "vendored/lib/src/a.c"}, true},
        {"a linked worktree's or submodule's file", {"checkout/.git", "checkout/main.py"}, true},
        {"beyond the folders kept open", {deep + "/.git/HEAD"}, true},
        {"directly beneath the root", {".git/HEAD"}, true},
    };
    for (const Case& item : cases) {
        TemporaryFolder folder;
        for (const QString& file : item.files)
            folder.write(file, "x");
        const auto result = DirectorySizeScanner::scan(folder.path());
        ASSERT_TRUE(result) << item.name;
        EXPECT_EQ(result->holdsGitRepository, item.holdsGitRepository) << item.name;
    }

    // A link that leads to a repository is not followed: the folder itself holds no history.
    TemporaryFolder outside;
    outside.write("repository/.git/HEAD", "x");
    TemporaryFolder folder;
    ASSERT_TRUE(QFile::link(outside.filePath("repository"), folder.filePath("link")));
    const auto linked = DirectorySizeScanner::scan(folder.path());
    ASSERT_TRUE(linked);
    EXPECT_FALSE(linked->holdsGitRepository);
}

TEST(DirectoryScan, StopsWhenCancelled)
{
    TemporaryFolder folder;
    folder.write("a/b.bin", "x");
    std::stop_source stop;
    stop.request_stop();
    const auto result = DirectorySizeScanner::scan(folder.path(), stop.get_token());
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().isCancellation());
}

// A tree wide and deep enough that a walk on several threads hands folders over at every level:
// files of many sizes, hidden ones, links, and empty folders.
void makeBranchingTree(const TemporaryFolder& folder)
{
    for (int top = 0; top < 14; ++top) {
        const QString topName = QStringLiteral("top%1").arg(top);
        for (int middle = 0; middle < 6; ++middle) {
            for (int leaf = 0; leaf < top % 4 + 1; ++leaf) {
                const QString path = QStringLiteral("%1/m%2/l%3").arg(topName).arg(middle).arg(leaf);
                folder.write(path + "/data.bin", QByteArray((top * 7 + middle * 3 + leaf) * 1500 + 1, 'x'));
                folder.write(path + "/.hidden", "h");
            }
            folder.makeFolder(QStringLiteral("%1/m%2/empty").arg(topName).arg(middle));
        }
        ::symlink(QFile::encodeName(folder.filePath(topName)).constData(),
                  QFile::encodeName(folder.filePath(topName + "/loop")).constData());
    }
    folder.write("root-file.bin", QByteArray(9000, 'r'));
}

TEST(DirectoryWalk, SeveralThreadsCountWhatOneThreadCounts)
{
    TemporaryFolder folder;
    makeBranchingTree(folder);
    const auto walk = [&](std::size_t threads) {
        const int fd = ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return DirectoryWalk::run(fd, QFile::encodeName(folder.path()), {}, threads);
    };
    const auto single = walk(1);
    ASSERT_TRUE(single);
    EXPECT_GT(single->fileCount, 300);
    for (const std::size_t threads : {2u, 8u, 32u}) {
        for (int run = 0; run < 5; ++run) {
            const auto parallel = walk(threads);
            ASSERT_TRUE(parallel);
            EXPECT_EQ(parallel->totalBytes, single->totalBytes) << threads;
            EXPECT_EQ(parallel->fileCount, single->fileCount) << threads;
            EXPECT_TRUE(parallel->unreadablePaths.isEmpty());
            ASSERT_EQ(parallel->children.size(), single->children.size());
            for (std::size_t index = 0; index < single->children.size(); ++index) {
                EXPECT_EQ(parallel->children[index].name, single->children[index].name);
                EXPECT_EQ(parallel->children[index].bytes, single->children[index].bytes) << index;
                EXPECT_EQ(parallel->children[index].isDirectory, single->children[index].isDirectory);
            }
        }
    }

    std::stop_source stop;
    stop.request_stop();
    const int fd = ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const auto cancelled = DirectoryWalk::run(fd, QFile::encodeName(folder.path()), stop.get_token(), 8);
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(cancelled.error().isCancellation());
}

// Runs the scan helper in a child process and returns what it printed.
class ScanInChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The helper is copied where an unprivileged user can run it, whatever the build folder's modes.
        m_helper = m_tools.filePath("scan-tree");
        ASSERT_TRUE(QFile::copy(QStringLiteral(TALLOWMERE_SCAN_TREE_HELPER), m_helper));
        makeReachable(m_tools.path());
        QFile::setPermissions(m_helper, QFile::permissions(m_helper) | QFile::ExeOther | QFile::ReadOther);
    }

    static void makeReachable(const QString& path) { ::chmod(QFile::encodeName(path).constData(), 0755); }

    QJsonObject run(const QStringList& arguments, const QString& program = {}, int* exitCode = nullptr)
    {
        QProcess process;
        if (program.isEmpty())
            process.start(m_helper, arguments);
        else
            process.start(program, QStringList(arguments).replaceInStrings(QStringLiteral("@helper"), m_helper));
        process.waitForFinished(60000);
        if (exitCode)
            *exitCode = process.exitCode();
        const QByteArray output = process.readAllStandardOutput();
        if (process.exitCode() != 0 && !exitCode)
            ADD_FAILURE() << "helper failed: " << process.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(output).object();
    }

    // As an unprivileged user: the tests run as root in CI, and root reads everything.
    QJsonObject runUnprivileged(const QString& root)
    {
        if (::geteuid() != 0)
            return run({root});
        return run({QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups"),
                    QStringLiteral("@helper"), root},
                   QStringLiteral("/usr/bin/setpriv"));
    }

    TemporaryFolder m_tools;
    QString m_helper;
};

TEST_F(ScanInChild, UnreadableFoldersAreReportedOnceAndEverythingElseCounts)
{
    TemporaryFolder folder;
    makeReachable(folder.path());
    folder.write("top.dat", QByteArray(100, 't'));
    folder.write("readable/a.dat", QByteArray(5000, 'a'));
    folder.write("readable/sub/b.dat", QByteArray(20000, 'b'));
    folder.write("locked/c.dat", QByteArray(30000, 'c'));
    folder.write("locked/sub/d.dat", QByteArray(30000, 'd'));
    folder.write("unsearchable/e.dat", QByteArray(40000, 'e'));
    folder.write("unsearchable/f.dat", QByteArray(1, 'f'));
    for (const char* path : {"readable", "readable/sub", "locked/sub"})
        makeReachable(folder.filePath(QString::fromLatin1(path)));
    const auto contentsOf = [&](const char* name) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        return duBytes(path) - ownBytes(path);
    };
    const auto asRoot = DirectorySizeScanner::scan(folder.path());
    ASSERT_TRUE(asRoot);
    const qint64 lockedContents = contentsOf("locked");
    const qint64 unsearchableContents = contentsOf("unsearchable");
    ::chmod(QFile::encodeName(folder.filePath("locked")).constData(), 0000);
    ::chmod(QFile::encodeName(folder.filePath("unsearchable")).constData(), 0744);

    const QJsonObject result = runUnprivileged(folder.path());
    ASSERT_FALSE(result.contains(QStringLiteral("error"))) << result.value("error").toString().toStdString();
    QStringList reported = result.value("permissionErrorPaths").toVariant().toStringList();
    reported.sort();
    EXPECT_EQ(reported, QStringList({folder.filePath("locked"), folder.filePath("unsearchable")}));
    // The locked folder's contents are unseen; the unsearchable folder's files are seen but unsized.
    EXPECT_EQ(result.value("totalBytes").toString().toLongLong(), asRoot->totalBytes - lockedContents - unsearchableContents);
    EXPECT_EQ(result.value("fileCount").toString().toLongLong(), asRoot->fileCount - 2);
    for (const auto& value : result.value("largestChildren").toArray()) {
        const QJsonObject child = value.toObject();
        if (child.value("path").toString() == folder.filePath("readable")) {
            EXPECT_EQ(child.value("bytes").toString().toLongLong(), duBytes(folder.filePath("readable")));
        }
    }

    // A root that cannot be listed, or cannot even be reached, is a permission error.
    for (const char* root : {"locked", "locked/sub"}) {
        const QJsonObject denied = runUnprivileged(folder.filePath(QString::fromLatin1(root)));
        EXPECT_TRUE(denied.value("permissionDenied").toBool()) << root << ": " << denied.value("error").toString().toStdString();
    }
    ::chmod(QFile::encodeName(folder.filePath("locked")).constData(), 0755);
    ::chmod(QFile::encodeName(folder.filePath("unsearchable")).constData(), 0755);
}

TEST_F(ScanInChild, SeveralThreadsReportUnreadableFoldersInTheOrderOfOneThread)
{
    TemporaryFolder folder;
    makeBranchingTree(folder);
    QStringList locked;
    for (int top = 0; top < 14; top += 3)
        locked << QStringLiteral("top%1/m%2").arg(top).arg(top % 6) << QStringLiteral("top%1/m5/l0").arg(top);
    locked << QStringLiteral("top13");
    QProcess::execute(QStringLiteral("/usr/bin/chmod"), {QStringLiteral("-R"), QStringLiteral("a+rX"), folder.path()});
    for (const QString& relative : locked)
        ::chmod(QFile::encodeName(folder.filePath(relative)).constData(), 0000);
    // Searchable, not readable: its entries are seen, not sized.
    ::chmod(QFile::encodeName(folder.filePath("top4/m1")).constData(), 0711);

    const auto walkAs = [&](const char* threads) {
        QStringList arguments{QStringLiteral("--walk-threads"), QString::fromLatin1(threads), folder.path()};
        if (::geteuid() != 0)
            return run(arguments);
        return run(QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                               QStringLiteral("--clear-groups"), QStringLiteral("@helper")}
                       + arguments,
                   QStringLiteral("/usr/bin/setpriv"));
    };
    const QJsonObject single = walkAs("1");
    EXPECT_EQ(single.value("permissionErrorPaths").toArray().size(), locked.size() + 1);
    for (const char* threads : {"2", "8", "32"})
        for (int run = 0; run < 3; ++run)
            EXPECT_EQ(walkAs(threads), single) << threads;

    QProcess::execute(QStringLiteral("/usr/bin/chmod"), {QStringLiteral("-R"), QStringLiteral("u+rwX"), folder.path()});
}

TEST_F(ScanInChild, AFileSystemMountedInsideIsCutOff)
{
    TemporaryFolder folder;
    folder.write("data.bin", QByteArray(10000, 'd'));
    const QString mountPoint = folder.makeFolder("mounted");
    const auto local = DirectorySizeScanner::scan(folder.path());
    ASSERT_TRUE(local);

    int exitCode = 0;
    const QJsonObject result = run({QStringLiteral("--mount-tmpfs-at"), mountPoint, folder.path()}, {}, &exitCode);
    if (exitCode == 77)
        GTEST_SKIP() << "mounting a file system needs CAP_SYS_ADMIN";
    ASSERT_EQ(exitCode, 0);
    EXPECT_EQ(result.value("totalBytes").toString().toLongLong(), local->totalBytes - ownBytes(mountPoint));
    EXPECT_EQ(result.value("fileCount").toString().toLongLong(), 1);
    const QJsonArray children = result.value("largestChildren").toArray();
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children.at(0).toObject().value("path").toString(), folder.filePath("data.bin"));
}

} // namespace
