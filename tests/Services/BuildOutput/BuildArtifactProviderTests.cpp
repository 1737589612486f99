#include "Services/BuildOutput/BuildArtifactProvider.h"
#include "Services/FileSystem/DirectorySizeScanner.h"
#include "Services/Process/SystemProcessRunner.h"
#include "StaticDirectoryScanner.h"
#include "Support/CandidatePaths.h"
#include "Support/GitSandbox.h"
#include "Support/LogCapture.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/TemporaryFolder.h"
#include "Support/UnprivilegedChild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include <sys/mount.h>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

QSet<QString> recognisedNames()
{
    QSet<QString> names;
    for (const auto& row : BuildArtifactProvider::recognised())
        names.insert(row.name);
    return names;
}

// Sorted and joined, so a difference shows as readable text.
std::string sorted(QStringList paths)
{
    paths.sort();
    return paths.join('\n').toStdString();
}

GitCommandRunner realGit()
{
    return GitCommandRunner(std::make_shared<SystemProcessRunner>(), GitSandbox::gitPath());
}

// A candidate for the folder now at `path`, as a discovery would have recorded it.
CleanupCandidate discoveredAt(const QString& path)
{
    return CleanupCandidate{.path = path, .providerID = "build-artifacts", .title = path.section('/', -1),
                            .identity = FileIdentity::of(path)};
}

TEST(BuildArtifactProvider, TheTableHoldsTwelveDistinctNamesNoneOfThemNeverOffered)
{
    const auto names = recognisedNames();
    EXPECT_EQ(BuildArtifactProvider::recognised().size(), 12u);
    EXPECT_EQ(names.size(), 12);
    EXPECT_FALSE(names.intersects(BuildArtifactProvider::neverOffer()));
    EXPECT_EQ(BuildArtifactProvider::recognised()[8].name, "target");
    EXPECT_EQ(BuildArtifactProvider::recognised()[8].rebuiltBy, "cargo build");
}

TEST(BuildArtifactProvider, FindMatchesSearchesBreadthFirstWithinItsDepthAndNeverEntersMatchesLinksOrGitFolders)
{
    TemporaryFolder folder;
    TemporaryFolder elsewhere;
    elsewhere.makeFolder("dist");
    const QString root = folder.makeFolder("root");
    folder.makeFolder("root/web/node_modules/pkg/node_modules");
    folder.makeFolder("root/web/.next");
    folder.makeFolder("root/py/.venv");
    folder.makeFolder("root/swift/.build");
    folder.makeFolder("root/App.app/Contents/Resources/build");
    folder.makeFolder("root/a/b/c/d/e/target");   // 6 levels below the root
    folder.makeFolder("root/a/b/c/d/e/f/target"); // 7 levels below
    folder.makeFolder("root/Node_modules");
    folder.makeFolder("root/repo/.git/refs/heads/build");
    folder.write("root/files/dist", "a file, not a folder");
    folder.makeFolder("root/linked");
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder.filePath("root/linked/node_modules")));
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder.filePath("root/linked/elsewhere")));

    const QStringList expected{
        root + "/py/.venv",
        root + "/swift/.build",
        root + "/web/.next",
        root + "/web/node_modules",
        root + "/App.app/Contents/Resources/build",
        root + "/a/b/c/d/e/target",
    };
    EXPECT_EQ(BuildArtifactProvider::findMatches(root, recognisedNames(), 5).join('\n').toStdString(),
              expected.join('\n').toStdString());
    // The root is standardized first and is never a match itself.
    EXPECT_EQ(BuildArtifactProvider::findMatches(root + "/./web/../web/node_modules/", recognisedNames(), 5),
              QStringList{root + "/web/node_modules/pkg/node_modules"});
    EXPECT_TRUE(BuildArtifactProvider::findMatches(folder.filePath("missing"), recognisedNames(), 5).isEmpty());
    EXPECT_TRUE(BuildArtifactProvider::findMatches(root, recognisedNames(), -1).isEmpty());
}

// Real repositories: the outcome depends on what git itself reports as tracked.
class BuildOutputInRepositories : public ::testing::Test {
protected:
    void SetUp() override
    {
        outside = sandbox.folder().makeFolder("outside/dist");
        sandbox.folder().write("outside/dist/app.js", "x");

        app = sandbox.makeRepository("app");
        sandbox.commitFile(app, ".gitignore", "node_modules/\n");
        sandbox.commitFile(app, "dist/bundle.js", "tracked build output");
        sandbox.commitFile(app, "target/keep/.gitkeep", "");
        sandbox.commitFile(app, "build-tools/make.sh", "tracked, but not inside build");
        sandbox.commitFile(app, "a/build/out.txt", "tracked");
        sandbox.commitFile(app, QString::fromUtf8("Ünïcode app/dist/main.js"), "tracked");
        // A folder name that git would read as pathspec magic ("only files with this attribute").
        sandbox.folder().write("app/:(attr:generated)gen/build/keep.txt", "tracked");
        sandbox.git(app, {"--literal-pathspecs", "add", "--", ":(attr:generated)gen/build/keep.txt"});
        sandbox.git(app, {"commit", "--quiet", "-m", "magic"});
        sandbox.folder().write("app/build/out.o", "untracked");
        sandbox.folder().write("app/[ab]/build/out.o", "untracked, and its name is a glob");
        sandbox.folder().write("app/node_modules/left-pad/index.js", "ignored");
        // A branch named "build/..." is a folder inside .git; it is not build output.
        sandbox.git(app, {"branch", "build/feature"});

        // A repository of its own inside the first one: only its own index counts.
        const QString nested = sandbox.makeRepository("app/nested");
        sandbox.commitFile(nested, "dist/lib.js", "tracked by the nested repository");
        sandbox.folder().write("app/nested/.venv/bin/python", "untracked");

        // Build output that is itself a repository with committed files.
        const QString ownRepository = sandbox.makeRepository("app/deps/build");

        // A linked worktree: its ".git" is a file.
        sandbox.git(app, {"worktree", "add", "--quiet", "-b", "feature", "../app-feature"});
        sandbox.folder().write("app-feature/build/out.o", "untracked");

        // A bare repository with a branch whose ref is a folder named "dist".
        sandbox.git(sandbox.path(), {"clone", "--quiet", "--bare", "app", "origin.git"});
        sandbox.git(sandbox.filePath("origin.git"), {"branch", "dist/next", "main"});
        ASSERT_TRUE(QFileInfo(sandbox.filePath("origin.git/refs/heads/dist")).isDir());
        ASSERT_TRUE(QFileInfo(sandbox.filePath("app/.git/refs/heads/build")).isDir());
    }

    std::string untrackedOutput() const
    {
        return sorted({outside, app + "/build", app + "/[ab]/build", app + "/node_modules", app + "/nested/.venv",
                       sandbox.filePath("app-feature/build")});
    }

    GitSandbox sandbox;
    QString outside;
    QString app;
};

TEST_F(BuildOutputInRepositories, OnlyFoldersGitTracksNothingInAreOfferedAskingGitOnce)
{
    StaticDirectoryScanner scanner;
    scanner.sizes.insert(app + "/node_modules", 5000);
    scanner.sizes.insert(app + "/build", 300);
    scanner.sizes.insert(outside, 300);
    const BuildArtifactProvider provider(realGit());

    const quint64 processesBefore = SystemProcessRunner::startedProcessCount();
    const auto found = provider.discover({sandbox.path()}, scanner);
    const quint64 processes = SystemProcessRunner::startedProcessCount() - processesBefore;

    ASSERT_TRUE(found);
    EXPECT_EQ(sorted(pathsOf(*found)), untrackedOutput());
    // One `git var -l`; the indexes of app, app/nested and app-feature are read directly;
    // app/deps/build, a repository of its own, needs no question.
    EXPECT_EQ(processes, 1u);
    // Largest first; those the scanner finds empty follow with 0 bytes.
    ASSERT_EQ(found->size(), 6u);
    EXPECT_EQ((*found)[0].path, app + "/node_modules");
    EXPECT_EQ((*found)[0].sizeBytes, 5000);
    EXPECT_EQ((*found)[1].sizeBytes, 300);
    EXPECT_EQ((*found)[2].sizeBytes, 300);
    EXPECT_EQ((*found)[5].sizeBytes, 0);
    // Tracked folders are not even sized, and every size may come from the cache.
    EXPECT_EQ(sorted(scanner.requests()), untrackedOutput());
    EXPECT_TRUE(scanner.allUsedCache());

    const CleanupCandidate& modules = (*found)[0];
    EXPECT_EQ(modules.providerID, "build-artifacts");
    EXPECT_EQ(modules.title, "node_modules");
    EXPECT_EQ(modules.whatItIs, "Installed npm dependencies");
    EXPECT_EQ(modules.rebuiltBy, "npm install, pnpm install, or yarn");
    EXPECT_EQ(modules.whySafe, "It contains generated files only. Nothing here is tracked by Git.");
    EXPECT_TRUE(modules.removalIsRecoverable);
    ASSERT_TRUE(modules.modifiedAt.has_value());
    EXPECT_EQ(*modules.modifiedAt, QFileInfo(app + "/node_modules").lastModified().toUTC());
    EXPECT_EQ(modules.modifiedAt->timeSpec(), Qt::UTC);
}

TEST_F(BuildOutputInRepositories, WithoutAnAnswerFromGitNothingInsideAWorkTreeIsOffered)
{
    StaticDirectoryScanner scanner;
    const auto withoutGit = BuildArtifactProvider(std::nullopt).discover({sandbox.path()}, scanner);
    ASSERT_TRUE(withoutGit);
    EXPECT_EQ(pathsOf(*withoutGit), QStringList{outside});

    const BuildArtifactProvider failingGit(GitCommandRunner(std::make_shared<SystemProcessRunner>(), "/bin/false"));
    const auto withFailingGit = failingGit.discover({sandbox.path()}, scanner);
    ASSERT_TRUE(withFailingGit);
    EXPECT_EQ(pathsOf(*withFailingGit), QStringList{outside});
}

TEST_F(BuildOutputInRepositories, NestedRootsListTheSameFolderTwiceAndCommittingItWithdrawsIt)
{
    StaticDirectoryScanner scanner;
    const BuildArtifactProvider provider(realGit());
    const auto twice = provider.discover({app, app + "/nested"}, scanner);
    ASSERT_TRUE(twice);
    EXPECT_EQ(pathsOf(*twice).count(app + "/nested/.venv"), 2);

    sandbox.git(app, {"add", "--force", "--", "node_modules/left-pad/index.js"});
    const auto staged = provider.discover({app}, scanner);
    ASSERT_TRUE(staged);
    EXPECT_FALSE(pathsOf(*staged).contains(app + "/node_modules"));
    EXPECT_TRUE(pathsOf(*staged).contains(app + "/build"));
}

TEST(BuildArtifactProvider, AFolderThatIsARepositoryOfItsOwnIsNeverOfferedEvenWithNothingInItsIndex)
{
    GitSandbox sandbox;
    // Committed history, but an empty index: git lists nothing as tracked, yet the folder holds
    // the repository's own storage.
    const QString emptied = sandbox.makeRepository("work/build");
    sandbox.git(emptied, {"rm", "-r", "--cached", "--quiet", "."});
    ASSERT_TRUE(sandbox.git(emptied, {"ls-files"}).isEmpty());
    const QString plain = sandbox.folder().makeFolder("work/app/dist");

    StaticDirectoryScanner scanner;
    const auto found = BuildArtifactProvider(realGit()).discover({sandbox.filePath("work")}, scanner);
    ASSERT_TRUE(found);
    EXPECT_EQ(sorted(pathsOf(*found)), sorted({plain}));
}

TEST(BuildArtifactProvider, BuildOutputHoldingARepositoryAnywhereBeneathIsNeverOffered)
{
    GitSandbox sandbox;
    const QString app = sandbox.makeRepository("app");
    sandbox.commitFile(app, ".gitignore", "dist/\nbuild/\n.venv/\ntarget/\nnode_modules/\n");
    // A vendored repository with a commit that exists nowhere else.
    const QString vendored = sandbox.makeRepository("app/dist/vendored");
    sandbox.commitFile(vendored, "patch.c", "local fix", "local commit");
    const QString localCommit = sandbox.revision(vendored);
    // A dependency clone of a CMake build, and an editable install's checkout.
    sandbox.git(app, {"clone", "--quiet", vendored, "build/_deps/fmt-src"});
    sandbox.makeRepository("app/.venv/src/tool");
    // A linked worktree inside ignored build output: its ".git" is a file.
    sandbox.git(app, {"worktree", "add", "--quiet", "-b", "experiment", "target/debug/experiment"});
    const QString work = sandbox.folder().write("app/target/debug/experiment/notes.txt", "uncommitted");
    sandbox.folder().write("app/node_modules/left-pad/index.js", "generated");

    // The real scanner: the walk that sizes a folder is the one that sees what lies beneath it.
    DirectorySizeScanner scanner(2, 600s, std::make_shared<SystemClock>());
    const BuildArtifactProvider provider(realGit());
    const auto found = provider.discover({sandbox.path()}, scanner);
    ASSERT_TRUE(found);
    EXPECT_EQ(sorted(pathsOf(*found)), sorted({app + "/node_modules"}));
    // A second discovery answers from the scanner's cache, and still holds them back.
    const auto again = provider.discover({sandbox.path()}, scanner);
    ASSERT_TRUE(again);
    EXPECT_EQ(pathsOf(*again), pathsOf(*found));

    EXPECT_EQ(sandbox.revision(vendored), localCommit);
    EXPECT_TRUE(QFileInfo::exists(work));
}

TEST(BuildArtifactProvider, AWatchedFolderThatLinksIntoARepositoryIsCheckedWhereItLeads)
{
    GitSandbox sandbox;
    const QString app = sandbox.makeRepository("app");
    sandbox.commitFile(app, "web/dist/bundle.js", "tracked");
    sandbox.folder().write("app/web/build/out.o", "untracked");
    const QString link = sandbox.filePath("watched");
    ASSERT_TRUE(QFile::link(app + "/web", link));

    StaticDirectoryScanner scanner;
    const auto found = BuildArtifactProvider(realGit()).discover({link}, scanner);
    ASSERT_TRUE(found);
    // Offered where it really lies: a removal refuses any path that passes through a link.
    EXPECT_EQ(pathsOf(*found), QStringList{app + "/web/build"});
}

// Discovers build output beneath `root` with the real scanner, as an ordinary user, so unreadable
// folders really are unreadable: one match that is complete, one with an unreadable folder inside,
// one that cannot be opened at all. Prints "offered <path>" per candidate, then the log lines.
int reportWithheldBuildOutput(const QString& root)
{
    TemporaryFolder::writeAt(root + "/app/node_modules/left-pad/index.js", "generated");
    TemporaryFolder::writeAt(root + "/app/dist/bundle.js", "generated");
    const QString hidden = root + "/app/dist/vendored";
    TemporaryFolder::writeAt(hidden + "/.git/HEAD", "ref: refs/heads/main\n");
    const QString closed = root + "/app/build";
    TemporaryFolder::writeAt(closed + "/out.o", "generated");
    ::chmod(QFile::encodeName(hidden).constData(), 0);
    ::chmod(QFile::encodeName(closed).constData(), 0);

    LogCapture log("com.tallowmere.app.cleanup");
    DirectorySizeScanner scanner(2, 600s, std::make_shared<SystemClock>());
    const auto found = BuildArtifactProvider(std::nullopt).discover({root}, scanner);
    ::chmod(QFile::encodeName(hidden).constData(), 0700);
    ::chmod(QFile::encodeName(closed).constData(), 0700);
    if (!found)
        return 2;
    for (const CleanupCandidate& candidate : *found)
        std::printf("offered %s %lld\n", qUtf8Printable(candidate.path), static_cast<long long>(candidate.sizeBytes));
    for (const QString& message : log.messages())
        std::printf("%s\n", qUtf8Printable(message));
    return 0;
}

const bool withheldBuildOutputRegistered = UnprivilegedChild::add(
    "withheld-build-output", [](const QStringList& arguments) { return reportWithheldBuildOutput(arguments.at(0)); });

TEST(BuildArtifactProvider, BuildOutputWhoseSizeWalkFailedOrMissedSomethingIsWithheldWithALogLine)
{
    TemporaryFolder folder;
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                             | QFile::WriteOther | QFile::ExeOther);
    UnprivilegedChild::openWayTo("/", folder.filePath("x"));
    const QString root = folder.path();

    const auto outcome = UnprivilegedChild::run("withheld-build-output", {root});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errorOutput.toStdString();
    const QStringList lines = outcome.output.split('\n', Qt::SkipEmptyParts);
    // Only the folder the walk saw completely is offered, with its size.
    const QStringList offered = lines.filter(QRegularExpression("^offered "));
    ASSERT_EQ(offered.size(), 1) << outcome.output.toStdString();
    EXPECT_TRUE(offered[0].startsWith("offered " + root + "/app/node_modules ")) << offered[0].toStdString();
    EXPECT_FALSE(offered[0].endsWith(" 0"));
    // Each withheld folder is named in the log with the reason.
    EXPECT_TRUE(lines.contains("Build output at " + root
                               + "/app/dist is not offered: its size walk could not read 1 item(s) beneath it, the first "
                               + root + "/app/dist/vendored."))
        << outcome.output.toStdString();
    EXPECT_TRUE(lines.contains("Build output at " + root + "/app/build is not offered: its size walk failed: "
                               + TallowmereError::permissionDenied(root + "/app/build").errorDescription() + "."))
        << outcome.output.toStdString();
}

// Mounts a file system of its own at a folder for the test's lifetime, where the system allows it.
class ScopedTmpfsMount {
public:
    explicit ScopedTmpfsMount(const QString& at) : m_at(QFile::encodeName(at))
    {
        m_mounted = ::mount("tmpfs", m_at.constData(), "tmpfs", 0, "size=1m") == 0;
        m_error = m_mounted ? 0 : errno;
    }
    ~ScopedTmpfsMount()
    {
        if (m_mounted)
            ::umount2(m_at.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    int error() const { return m_error; }

private:
    QByteArray m_at;
    bool m_mounted = false;
    int m_error = 0;
};

TEST(BuildArtifactProvider, BuildOutputWithAnotherVolumeMountedInsideIsWithheld)
{
    TemporaryFolder folder;
    folder.write("app/target/debug/app", "generated");
    const QString mountPoint = folder.makeFolder("app/target/cache");
    folder.write("app/.venv/bin/python", "generated");
    const ScopedTmpfsMount mount(mountPoint);
    if (!mount.mounted())
        GTEST_SKIP() << "this system lets the tests mount nothing: " << std::strerror(mount.error());
    TemporaryFolder::writeAt(mountPoint + "/checkout/.git/HEAD", "ref: refs/heads/main\n");

    LogCapture log("com.tallowmere.app.cleanup");
    DirectorySizeScanner scanner(2, 600s, std::make_shared<SystemClock>());
    const auto found = BuildArtifactProvider(std::nullopt).discover({folder.path()}, scanner);
    ASSERT_TRUE(found);
    EXPECT_EQ(pathsOf(*found), QStringList{folder.filePath("app/.venv")});
    EXPECT_EQ(log.messages(), QStringList{"Build output at " + folder.filePath("app/target")
                                          + " is not offered: another volume is mounted beneath it, which its size "
                                            "walk left out."});
}

// Each test has a Trash of its own (in a data folder of its own), so what an earlier test of the
// same process moved there is never seen.
class TrashFixture : public ::testing::Test {
protected:
    QString trashed(const QString& name) const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files/" + name;
    }
    TemporaryFolder folder;
    const ScopedEnvironmentVariable ownDataHome{"XDG_DATA_HOME", QFile::encodeName(folder.makeFolder("data"))};
};

using BuildArtifactRemoval = TrashFixture;

TEST_F(BuildArtifactRemoval, ValidationRefusesWhatIsNotARecognisedFolderAndRemovalTouchesNothing)
{
    const QString file = folder.write("app/dist", "a file now");
    const QString source = folder.makeFolder("app/src");
    const QString capital = folder.makeFolder("app/Node_modules");
    const QString gitStorage = folder.makeFolder("app/.git/refs/heads/build");
    folder.makeFolder("bare.git/objects");
    folder.write("bare.git/HEAD", "ref: refs/heads/main\n");
    const QString bareRef = folder.makeFolder("bare.git/refs/heads/target");
    const QString vanished = folder.filePath("app/target");
    const BuildArtifactProvider provider(std::nullopt);

    for (const QString& path : {file, source, capital, gitStorage, bareRef, vanished}) {
        const CleanupCandidate candidate{.path = path, .providerID = "build-artifacts", .title = path.section('/', -1)};
        EXPECT_FALSE(provider.validate(candidate)) << path.toStdString();
        const auto removed = provider.remove(candidate);
        ASSERT_FALSE(removed) << path.toStdString();
        EXPECT_EQ(removed.error(), Failure(TallowmereError::pathMissing(path)));
    }
    for (const QString& path : {file, source, capital, gitStorage, bareRef})
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_FALSE(QFileInfo::exists(trashed("")));
}

TEST_F(BuildArtifactRemoval, ARecognisedFolderAnywhereIsMovedToTheTrash)
{
    // Outside every watched folder, and with a file the user might want back.
    const QString build = folder.makeFolder("somewhere/build");
    folder.write("somewhere/build/report.html", "<p>kept in the Trash</p>");
    const CleanupCandidate candidate = discoveredAt(build);
    const BuildArtifactProvider provider(std::nullopt);
    EXPECT_TRUE(provider.validate(candidate));

    ASSERT_TRUE(provider.remove(candidate));
    EXPECT_FALSE(QFileInfo::exists(build));
    QFile kept(trashed("build/report.html"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "<p>kept in the Trash</p>");
    EXPECT_TRUE(QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                  + "/Trash/info/build.trashinfo"));
}

TEST_F(BuildArtifactRemoval, ALinkNamedLikeBuildOutputIsNeverMovedNorWhatItLeadsTo)
{
    const QString target = folder.makeFolder("real-dependencies");
    folder.write("real-dependencies/package.json", "{}");
    const QString link = folder.filePath("app/node_modules");
    folder.makeFolder("app");
    ASSERT_TRUE(QFile::link(target, link));

    // Discovery never offers a link; one at a candidate's path was put there since.
    const auto removed = BuildArtifactProvider(std::nullopt).remove(discoveredAt(link));
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error(), Failure(TallowmereError::stalePath(link)));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target + "/package.json"));
    EXPECT_FALSE(QFileInfo(trashed("node_modules")).isSymLink());
}

TEST_F(BuildArtifactRemoval, WhatLiesInTheTrashOrTheApplicationsFolderIsNeverOfferedAgain)
{
    // A watched home folder holds the Trash and the application's folder.
    const QString home = folder.makeFolder("home");
    const QString dataHome = folder.makeFolder("home/.local/share");
    const ScopedEnvironmentVariable variable("XDG_DATA_HOME", QFile::encodeName(dataHome));
    const QString modules = folder.makeFolder("home/code/app/node_modules");
    const QString dist = folder.makeFolder("home/code/app/dist");
    const BuildArtifactProvider provider(std::nullopt);
    ASSERT_TRUE(provider.remove(discoveredAt(modules)));
    ASSERT_TRUE(QFileInfo(dataHome + "/Trash/files/node_modules").isDir());
    // A Recovery Vault copy, kept under its path in the worktree.
    folder.write("home/.local/share/Tallowmere/Recovery/0C4F5A0E-4D8B-4E55-9E2B-55B2E1B6B1A0/build/credentials.json", "secret");
    // The Trash at the top of another volume.
    folder.makeFolder("home/volume/.Trash-1000/files/target");

    StaticDirectoryScanner scanner;
    const auto found = provider.discover({home}, scanner);
    ASSERT_TRUE(found);
    EXPECT_EQ(sorted(pathsOf(*found)), sorted({dist}));
}

TEST_F(BuildArtifactRemoval, AFailedMoveIsReportedAndTheFolderStays)
{
    const QString dist = folder.makeFolder("app/dist");
    const QString blocker = folder.write("not-a-folder", "");
    const ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", QFile::encodeName(blocker + "/data"));
    const auto removed = BuildArtifactProvider(std::nullopt).remove(discoveredAt(dist));
    ASSERT_FALSE(removed);
    ASSERT_NE(removed.error().platformError(), nullptr);
    EXPECT_TRUE(removed.error().description().startsWith("Could not move " + dist + " to the Trash"))
        << removed.error().description().toStdString();
    EXPECT_TRUE(QFileInfo(dist).isDir());
}

// Between the listing and the removal, what lies at the listed path may change. The removal must
// then move nothing: neither the folder now reached through a link, nor a new folder, nor one
// that Git has begun to track.
struct PathSwap {
    const char* name;
    // Changes the world after discovery; returns the folder that must stay where it is.
    std::function<QString(GitSandbox&, const QString& project)> swap;
    bool refusedAsStale;
};

void PrintTo(const PathSwap& value, std::ostream* out)
{
    *out << value.name;
}

const PathSwap pathSwaps[] = {
    {"ProjectReplacedByALinkToAnotherProject",
     [](GitSandbox& sandbox, const QString& project) {
         const QString other = sandbox.makeRepository("E/proj");
         const QString modules = sandbox.folder().write("E/proj/node_modules/keep.js", "not listed");
         EXPECT_TRUE(QDir().rename(project, project + "-moved"));
         EXPECT_TRUE(QFile::link(other, project));
         return QFileInfo(modules).absolutePath();
     },
     true},
    {"FolderReplacedByAnotherFolder",
     [](GitSandbox& sandbox, const QString& project) {
         // Moved aside rather than deleted, so the new folder cannot get the old inode.
         EXPECT_TRUE(QDir().rename(project + "/node_modules", project + "/old_modules"));
         sandbox.folder().write("W/proj/node_modules/new.js", "made since");
         return project + "/node_modules";
     },
     true},
    {"FolderReplacedByALinkToAnotherFolder",
     [](GitSandbox& sandbox, const QString& project) {
         const QString elsewhere = QFileInfo(sandbox.folder().write("E/data/keep.txt", "not listed")).absolutePath();
         EXPECT_TRUE(QDir().rename(project + "/node_modules", project + "/old_modules"));
         EXPECT_TRUE(QFile::link(elsewhere, project + "/node_modules"));
         return elsewhere;
     },
     true},
    {"FileInsideNowTrackedByGit",
     [](GitSandbox& sandbox, const QString& project) {
         sandbox.git(project, {"add", "--force", "--", "node_modules/left-pad/index.js"});
         return project + "/node_modules";
     },
     false},
};

class BuildOutputSwappedSinceDiscovery : public ::testing::TestWithParam<PathSwap> {};

TEST_P(BuildOutputSwappedSinceDiscovery, IsRefusedAndNothingMoves)
{
    GitSandbox sandbox;
    const ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", QFile::encodeName(sandbox.filePath("data")));
    const QString project = sandbox.makeRepository("W/proj");
    sandbox.commitFile(project, ".gitignore", "node_modules/\n");
    sandbox.folder().write("W/proj/node_modules/left-pad/index.js", "generated");
    StaticDirectoryScanner scanner;
    const BuildArtifactProvider provider(realGit());
    const auto found = provider.discover({sandbox.filePath("W")}, scanner);
    ASSERT_TRUE(found);
    ASSERT_EQ(pathsOf(*found), QStringList{project + "/node_modules"});

    const QString kept = GetParam().swap(sandbox, project);
    const auto removed = provider.remove(found->front());
    ASSERT_FALSE(removed);
    if (GetParam().refusedAsStale)
        EXPECT_EQ(removed.error(), Failure(TallowmereError::stalePath(project + "/node_modules")));
    else
        EXPECT_EQ(removed.error().description(),
                  project + "/node_modules was not moved to the Trash: Git may track files in it now.");
    EXPECT_TRUE(QFileInfo(kept).isDir()) << kept.toStdString();
    EXPECT_FALSE(QFileInfo::exists(sandbox.filePath("data/Trash/files/node_modules")));
}

INSTANTIATE_TEST_SUITE_P(BuildArtifactProvider, BuildOutputSwappedSinceDiscovery, ::testing::ValuesIn(pathSwaps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BuildArtifactProvider, AnUnchangedDiscoveredFolderIsMovedToTheTrash)
{
    GitSandbox sandbox;
    const ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", QFile::encodeName(sandbox.filePath("data")));
    const QString project = sandbox.makeRepository("W/proj");
    sandbox.commitFile(project, ".gitignore", "node_modules/\n");
    sandbox.folder().write("W/proj/node_modules/left-pad/index.js", "generated");
    StaticDirectoryScanner scanner;
    const BuildArtifactProvider provider(realGit());
    const auto found = provider.discover({sandbox.filePath("W")}, scanner);
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->front().identity, FileIdentity::of(project + "/node_modules"));

    ASSERT_TRUE(provider.remove(found->front()));
    EXPECT_FALSE(QFileInfo::exists(project + "/node_modules"));
    EXPECT_TRUE(QFileInfo(sandbox.filePath("data/Trash/files/node_modules/left-pad/index.js")).isFile());
}

} // namespace
