#include "Services/Git/Discovery/RepositoryDiscoveryService.h"
#include "Shared/Foundation/PathBytes.h"
#include "Support/ByteNamedFiles.h"
#include "Support/TemporaryFolder.h"
#include "Support/UnprivilegedChild.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace {

// Found paths relative to `root`, in the order found.
QStringList relative(const QStringList& paths, const QString& root)
{
    QStringList names;
    for (const QString& path : paths)
        names.append(path == root ? QStringLiteral(".") : QDir(root).relativeFilePath(path));
    return names;
}

// Run as nobody: prints each repository found beneath the first argument.
const bool registered = UnprivilegedChild::add(QStringLiteral("discover"), [](const QStringList& arguments) {
    for (const QString& path : RepositoryDiscoveryService().discoverRepositories({arguments.at(0)}, 4))
        std::printf("%s\n", qUtf8Printable(path));
    return 0;
});

// Run as nobody: prints each repository the walk on the first argument's threads finds beneath the
// second argument.
const bool registeredWithThreads = UnprivilegedChild::add(QStringLiteral("discover-on-threads"), [](const QStringList& arguments) {
    const auto threads = static_cast<std::size_t>(arguments.at(0).toUInt());
    for (const QString& path : RepositoryDiscoveryService::scanForRepositories(arguments.at(1), 4, threads))
        std::printf("%s\n", qUtf8Printable(path));
    return 0;
});

class Discovery : public ::testing::Test {
protected:
    TemporaryFolder folder;
    QString root = folder.path();

    // A repository as a clone has it: a ".git" folder.
    QString repository(const QString& path) const
    {
        folder.makeFolder(path + "/.git");
        return folder.filePath(path);
    }
    // A linked worktree or a submodule checkout: a ".git" file.
    QString worktree(const QString& path) const
    {
        folder.write(path + "/.git", "gitdir: /elsewhere/.git/worktrees/x\n");
        return folder.filePath(path);
    }
    QStringList discover(const QStringList& roots, int maxDepth = 4) const
    {
        return relative(RepositoryDiscoveryService().discoverRepositories(roots, maxDepth), root);
    }
};

TEST_F(Discovery, FindsRepositoriesBreadthFirstWithinTheDepthLimit)
{
    repository("a/b/c/d");     // depth 4: found
    repository("x/b/c/d/e");   // depth 5: too deep
    repository("one");         // depth 1
    worktree("p/linked");      // depth 2, ".git" is a file
    repository("p/q/three");   // depth 3
    repository("one/nested");  // inside a repository: never looked for
    folder.write("p/file", "not a folder");

    const QStringList found = discover({root});
    EXPECT_EQ(QSet<QString>(found.begin(), found.end()), (QSet<QString>{"one", "p/linked", "p/q/three", "a/b/c/d"}));
    EXPECT_EQ(found, (QStringList{"one", "p/linked", "p/q/three", "a/b/c/d"})); // one per depth
    // Each path is the parent's path with the child's name appended.
    EXPECT_EQ(RepositoryDiscoveryService::scanForRepositories(root, 4).at(1), root + "/p/linked");

    EXPECT_EQ(discover({root}, 3), (QStringList{"one", "p/linked", "p/q/three"}));
    EXPECT_EQ(discover({root}, 5), (QStringList{"one", "p/linked", "p/q/three", "a/b/c/d", "x/b/c/d/e"}));
    // With no depth only the root itself is tested.
    EXPECT_EQ(discover({root}, 0), QStringList{});
    EXPECT_EQ(discover({root + "/one"}, 0), QStringList{"one"});
}

TEST_F(Discovery, ARootThatIsARepositoryIsTheOnlyResult)
{
    repository("project");
    repository("project/vendor/inner");
    EXPECT_EQ(RepositoryDiscoveryService::scanForRepositories(root + "/project/./vendor/../", 4),
              QStringList{root + "/project"});
}

// A folder named "caf\xe9" and one named "caf\xef\xbf\xbd" (its name as Qt would re-encode it):
// each repository is found under its own bytes, so nothing later asks git about the other one.
TEST_F(Discovery, AFolderNameThatIsNotUtf8IsKeptByteForByte)
{
    const QByteArray base = PathBytes::encode(root);
    const ByteNamedFiles::RemovedAtEnd removed(base + "/caf\xe9");
    QSet<QByteArray> expected;
    for (const QByteArray& name : {QByteArray("caf\xe9"), QByteArray("caf\xef\xbf\xbd")}) {
        ASSERT_TRUE(ByteNamedFiles::write(root, name + "/repo/.git/HEAD", "ref: refs/heads/main\n"));
        expected.insert(base + "/" + name + "/repo");
    }
    QSet<QByteArray> found;
    for (const QString& path : RepositoryDiscoveryService().discoverRepositories({root}, 4))
        found.insert(PathBytes::encode(path));
    EXPECT_EQ(found, expected);
}

TEST_F(Discovery, MissingRootsAndPlainFilesYieldNothing)
{
    const QString file = folder.write("file", "x");
    EXPECT_EQ(discover({root + "/missing", file, QString()}), QStringList{});
}

TEST_F(Discovery, HiddenSkippedAndLinkedFoldersAreNotEntered)
{
    repository(".hidden/repo");
    repository("visible/.config/repo");
    for (const auto& name : RepositoryDiscoveryService::skippedDirectoryNames)
        repository(QString::fromLatin1(name.data(), qsizetype(name.size())) + "/repo");
    repository("Build/repo");       // names are compared with their letter case
    repository("Tool.app/repo");    // bundles are ordinary folders
    repository("nested/Library/repo");
    // Links to a repository and to a folder holding one are not followed.
    TemporaryFolder outside;
    outside.makeFolder("repo/.git");
    ASSERT_TRUE(QFile::link(outside.filePath("repo"), folder.filePath("link")));
    ASSERT_TRUE(QFile::link(outside.path(), folder.filePath("linked-folder")));

    const QStringList found = discover({root});
    EXPECT_EQ(QSet<QString>(found.begin(), found.end()), (QSet<QString>{"Build/repo", "Tool.app/repo"}));

    // The rules apply below a root, never to the root itself.
    EXPECT_EQ(discover({root + "/.hidden"}), QStringList{".hidden/repo"});
    EXPECT_EQ(discover({root + "/nested/Library"}), QStringList{"nested/Library/repo"});
    EXPECT_EQ(discover({root + "/node_modules"}), QStringList{"node_modules/repo"});
}

TEST_F(Discovery, ALinkedRootIsWalkedUnderItsOwnName)
{
    repository("real/repo");
    ASSERT_TRUE(QFile::link(folder.filePath("real"), folder.filePath("alias")));
    EXPECT_EQ(discover({root + "/alias"}), QStringList{"alias/repo"});

    // A ".git" that is a link counts when it leads somewhere.
    folder.makeFolder("linked-git");
    ASSERT_TRUE(QFile::link(folder.filePath("real/repo/.git"), folder.filePath("linked-git/.git")));
    folder.makeFolder("dangling-git");
    ASSERT_TRUE(QFile::link(folder.filePath("nowhere"), folder.filePath("dangling-git/.git")));
    EXPECT_EQ(discover({root + "/linked-git", root + "/dangling-git"}), QStringList{"linked-git"});
}

TEST_F(Discovery, OverlappingRootsReportEachRepositoryOnceWhereFirstFound)
{
    repository("top");
    repository("sub/deep/repo");
    repository("sub/near");
    // The second root holds a repository the first found; the third spells the first differently.
    EXPECT_EQ(discover({root + "/sub", root, root + "/sub/../"}), (QStringList{"sub/near", "sub/deep/repo", "top"}));
    // A root given with dot segments is standardized before it is walked.
    EXPECT_EQ(RepositoryDiscoveryService().discoverRepositories({root + "/sub/./deep/.."}, 4),
              (QStringList{root + "/sub/near", root + "/sub/deep/repo"}));
}

TEST_F(Discovery, NoRootIsScannedOnceCancelled)
{
    repository("repo");
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(RepositoryDiscoveryService().discoverRepositories({root}, 4, stop.get_token()), QStringList{});
    EXPECT_EQ(RepositoryDiscoveryService().discoverRepositories({}, 4), QStringList{});
}

// Folders the user may not read are passed over; the walk goes on with the rest.
TEST_F(Discovery, UnreadableFoldersArePassedOver)
{
    repository("closed/inside");
    repository("listable/first");
    repository("search-only/inner");
    repository("z-after/last");
    folder.makeFolder("search-only-repo/.git");
    const QString open = folder.makeFolder("listable");
    UnprivilegedChild::openWayTo("/", folder.filePath("x"));
    for (const QString& path : {root, open, folder.filePath("z-after")})
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOther | QFile::ExeOther);
    QFile::setPermissions(folder.filePath("closed"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // May be searched, not listed: its own ".git" is still seen, nothing beneath it is.
    for (const QString& path : {folder.filePath("search-only"), folder.filePath("search-only-repo")})
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther);

    const auto outcome = UnprivilegedChild::run("discover", {root});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errorOutput.toStdString();
    const QStringList found = relative(outcome.output.split('\n', Qt::SkipEmptyParts), root);
    EXPECT_EQ(QSet<QString>(found.begin(), found.end()),
              (QSet<QString>{"listable/first", "search-only-repo", "z-after/last"}));
}

// Wide enough that every depth below the root is walked by several threads: repositories at each
// depth and beyond the limit, linked worktrees, links, hidden and skipped folders, a dangling
// ".git", and folders nobody may list (closed, or only searchable).
TEST_F(Discovery, SeveralThreadsFindWhatOneThreadFinds)
{
    for (int top = 0; top < 24; ++top) {
        const QString topName = QStringLiteral("t%1").arg(top);
        for (int middle = 0; middle < 10; ++middle) {
            const QString middleName = QStringLiteral("%1/m%2").arg(topName).arg(middle);
            if ((top + middle) % 7 == 0) {
                repository(middleName);
                repository(middleName + "/inner");
                continue;
            }
            for (int leaf = 0; leaf < (top + middle) % 4 + 1; ++leaf) {
                const QString leafName = QStringLiteral("%1/l%2").arg(middleName).arg(leaf);
                if ((top * 10 + middle + leaf) % 5 == 0)
                    repository(leafName);
                else if ((top * 10 + middle + leaf) % 5 == 1)
                    worktree(leafName + "/linked");
                else if ((top * 10 + middle + leaf) % 5 == 2)
                    repository(leafName + "/a/too-deep");
                else
                    folder.makeFolder(leafName + "/empty");
            }
        }
        repository(topName + "/.hidden/repo");
        repository(topName + "/node_modules/repo");
        ASSERT_TRUE(QFile::link(folder.filePath(topName + "/m1"), folder.filePath(topName + "/link")));
        folder.makeFolder(topName + "/m2/dangling");
        ASSERT_TRUE(QFile::link(folder.filePath("nowhere"), folder.filePath(topName + "/m2/dangling/.git")));
    }
    UnprivilegedChild::openWayTo("/", folder.filePath("x"));
    QProcess::execute(QStringLiteral("/usr/bin/chmod"), {QStringLiteral("-R"), QStringLiteral("a+rX"), root});
    const QStringList closed{"t5/m4", "t9", "t13/m6/l0"};
    const QStringList searchOnly{"t7/m2", "t14/m0", "t20/m3/l3"};
    for (const QString& path : closed)
        QFile::setPermissions(folder.filePath(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const QString& path : searchOnly)
        QFile::setPermissions(folder.filePath(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther);

    const auto discoverAsNobody = [&](std::size_t threads) {
        const auto outcome = UnprivilegedChild::run("discover-on-threads", {QString::number(threads), root});
        EXPECT_EQ(outcome.exitCode, 0) << outcome.errorOutput.toStdString();
        return relative(outcome.output.split('\n', Qt::SkipEmptyParts), root);
    };
    const QStringList single = relative(RepositoryDiscoveryService::scanForRepositories(root, 4, 1), root);
    const QStringList singleAsNobody = discoverAsNobody(1);
    for (const std::size_t threads : {2u, 8u, 32u}) {
        for (int run = 0; run < 3; ++run) {
            EXPECT_EQ(relative(RepositoryDiscoveryService::scanForRepositories(root, 4, threads), root), single) << threads;
            EXPECT_EQ(discoverAsNobody(threads), singleAsNobody) << threads;
        }
    }

    // Shallower repositories come first; what nobody may not list is left out, except a
    // searchable folder's own ".git".
    const auto depth = [](const QString& path) { return path.count('/'); };
    EXPECT_TRUE(std::ranges::is_sorted(single, {}, depth));
    EXPECT_TRUE(std::ranges::is_sorted(singleAsNobody, {}, depth));
    EXPECT_GT(singleAsNobody.size(), 150);
    EXPECT_TRUE(single.contains("t9/m5") && single.contains("t20/m3/l3/linked") && single.contains("t14/m0"));
    EXPECT_TRUE(singleAsNobody.contains("t14/m0") && singleAsNobody.contains("t4/m3"));
    for (const QString& path : singleAsNobody) {
        EXPECT_FALSE(path.startsWith("t9/") || path.startsWith("t5/m4/") || path.startsWith("t13/m6/l0/")) << path.toStdString();
        EXPECT_FALSE(path.startsWith("t7/m2/") || path.startsWith("t20/m3/l3/")) << path.toStdString();
    }
    for (const QString& path : single)
        EXPECT_FALSE(path.contains("too-deep") || path.contains("inner") || path.contains("dangling") || path.contains("link/")
                     || path.contains(".hidden") || path.contains("node_modules"))
            << path.toStdString();
    EXPECT_EQ(QSet<QString>(singleAsNobody.begin(), singleAsNobody.end()).size(), singleAsNobody.size());

    QProcess::execute(QStringLiteral("/usr/bin/chmod"), {QStringLiteral("-R"), QStringLiteral("u+rwX"), root});
}

} // namespace
