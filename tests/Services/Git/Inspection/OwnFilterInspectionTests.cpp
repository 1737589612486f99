// Files under a filter driver the repository's own configuration defines, right after `git worktree
// add`: the inspection, which reads without that driver, never calls one changed that is untouched
// since git wrote it, yet does not take it for clean either. Over real git.
#include "Services/FileSystem/DirectorySizeScanner.h"
#include "Services/Git/Inspection/FileSystemActivityDetector.h"
#include "Services/Git/Inspection/GitWorktreeInspector.h"
#include "Support/GitWorktreeFixture.h"
#include "Support/OwnFilter.h"
#include "Support/RecordingProcessRunner.h"
#include "Support/RowName.h"
#include "Support/ScopedEnvironmentVariable.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

namespace OwnFilterInspection {

using namespace std::chrono_literals;
using enum WorktreeSafety;

// Writes `contents` over `relative` in `worktree`, then puts its modification time back to the
// nanosecond: only its change time tells that it was written.
void rewriteKeepingItsTime(const QString& worktree, const QString& relative, const QByteArray& contents)
{
    const QByteArray path = QFile::encodeName(worktree + "/" + relative);
    struct stat before {};
    ASSERT_EQ(::stat(path.constData(), &before), 0);
    QFile file(QString::fromUtf8(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(contents), contents.size());
    file.close();
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
}

struct FreshCheckout {
    const char* words;
    // Where the driver is defined: the repository's own configuration, or the user's own file.
    bool usersOwnDriver;
    // What is done in the fresh worktree before it is inspected.
    std::function<void(const QString& worktree)> change;
    WorktreeSafety safety;
    QStringList changed;
    QStringList uncompared;
    QStringList touched;
};

void PrintTo(const FreshCheckout& setup, std::ostream* out)
{
    *out << setup.words;
}

const QString app = OwnFilter::edited;
const QString db = "config/db.enc.yaml";

const FreshCheckout checkouts[] = {
    {"untouched since git worktree add", false, [](const QString&) {}, manualReview, {}, {app, db}, {}},
    {"one file edited", false, OwnFilter::edit, dirtyTrackedChanges, {app}, {db}, {app}},
    {"one file touched, its content the same", false, [](const QString& worktree) { OwnFilter::touch(worktree, -30); },
     dirtyTrackedChanges, {app}, {db}, {app}},
    {"one file edited to the same size, its modification time put back", false,
     [](const QString& worktree) { rewriteKeepingItsTime(worktree, app, "password: hunter3\n"); }, dirtyTrackedChanges, {app},
     {db}, {app}},
    {"the user's own driver, untouched", true, [](const QString&) {}, cleanMerged, {}, {}, {}},
    {"the user's own driver, one file edited", true, OwnFilter::edit, dirtyTrackedChanges, {app}, {}, {}},
};

class OwnFilterInspectionTest : public ::testing::TestWithParam<FreshCheckout> {
protected:
    GitWorktreeFixture fixture;
    std::shared_ptr<RecordingProcessRunner> runner = std::make_shared<RecordingProcessRunner>();
    // An hour ahead: nothing the fixture made counts as a recent change.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(QDateTime::currentDateTimeUtc().addSecs(3600));
    GitWorktreeInspector inspector{GitCommandRunner(runner, GitSandbox::gitPath()),
                                   std::make_shared<DirectorySizeScanner>(2, 600s, clock),
                                   std::make_shared<FileSystemActivityDetector>(clock)};
};

TEST_P(OwnFilterInspectionTest, NoFileUntouchedSinceGitWroteItIsCalledChanged)
{
    const FreshCheckout& setup = GetParam();
    const QString globalFile = fixture.sandbox.filePath("global.gitconfig");
    const ScopedEnvironmentVariable global("GIT_CONFIG_GLOBAL", QFile::encodeName(globalFile));
    const QString mark = fixture.sandbox.filePath("filter-ran");
    OwnFilter::define(fixture.sandbox, fixture.repository, setup.usersOwnDriver ? globalFile : QString(), mark);
    OwnFilter::commitSecrets(fixture.sandbox, fixture.repository);
    fixture.sandbox.git(fixture.repository, {"push", "--quiet", "origin", "main"});
    const QString path = fixture.addWorktree("fresh");
    OwnFilter::makeRacilyClean(fixture.sandbox, path);
    setup.change(path);
    QFile::remove(mark);

    runner->clear();
    const Worktree worktree = inspector.inspect(fixture.entry(path), fixture.repository, {});

    EXPECT_EQ(worktree.inspectionError, std::nullopt);
    EXPECT_EQ(worktree.safety, setup.safety);
    EXPECT_EQ(worktree.status.changedPaths, setup.changed);
    EXPECT_EQ(worktree.status.modifiedCount, setup.changed.size());
    EXPECT_EQ(worktree.status.uncomparedPaths, setup.uncompared);
    EXPECT_EQ(worktree.status.changedUnderOwnFilterPaths, setup.touched);
    // The user's own driver ran as it always did; the repository's own never did.
    EXPECT_EQ(QFileInfo::exists(mark), setup.usersOwnDriver);
    // Nothing more is asked where the repository switches no driver off.
    const bool askedAttributes = std::ranges::any_of(runner->argumentLists(), [](const QStringList& arguments) {
        return arguments.value(0) == "check-attr";
    });
    EXPECT_EQ(askedAttributes, !setup.usersOwnDriver);

    // Asked once for every worktree of the repository, the same.
    const auto entries = inspector.listWorktrees(fixture.repository);
    ASSERT_TRUE(entries.has_value());
    const auto shared = inspector.shareRepository(*entries);
    EXPECT_EQ(inspector.inspectInRepository(fixture.entry(path), fixture.repository, {}, shared.get()), worktree);
    EXPECT_EQ(QFileInfo::exists(mark), setup.usersOwnDriver);
}

INSTANTIATE_TEST_SUITE_P(OwnFilter, OwnFilterInspectionTest, ::testing::ValuesIn(checkouts),
                         [](const auto& info) { return rowName(info.param.words); });

// A repository without a driver of its own: a changed file costs no question more.
TEST(OwnFilterInspection, ARepositoryWithoutADriverOfItsOwnIsAskedNothingMore)
{
    GitWorktreeFixture fixture;
    auto runner = std::make_shared<RecordingProcessRunner>();
    auto clock = std::make_shared<ManualClock>(QDateTime::currentDateTimeUtc().addSecs(3600));
    GitWorktreeInspector inspector{GitCommandRunner(runner, GitSandbox::gitPath()),
                                   std::make_shared<DirectorySizeScanner>(2, 600s, clock),
                                   std::make_shared<FileSystemActivityDetector>(clock)};
    const QString path = fixture.addWorktree("edited");
    fixture.sandbox.writeFile(path, ".gitignore", "changed\n");
    OwnFilter::makeRacilyClean(fixture.sandbox, path);

    const Worktree worktree = inspector.inspect(fixture.entry(path), fixture.repository, {});

    EXPECT_EQ(worktree.status.changedPaths, QStringList{".gitignore"});
    EXPECT_EQ(worktree.safety, dirtyTrackedChanges);
    EXPECT_TRUE(worktree.status.uncomparedPaths.isEmpty());
    QStringList commands;
    for (const QStringList& arguments : runner->argumentLists())
        commands.append(arguments.value(0));
    EXPECT_FALSE(commands.contains("check-attr")) << commands.join(' ').toStdString();
}

} // namespace OwnFilterInspection
