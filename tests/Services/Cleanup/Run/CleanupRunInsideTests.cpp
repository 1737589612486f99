// Preserve-and-clean runs over worktrees holding what `git worktree remove` destroys without a word
// or stops part-way on: another repository or worktree, a mounted file system, a folder the user
// cannot empty, a path too long to name. Each must be refused before anything changes, with the
// worktree compared equal before and after; a removal that git still stops part-way must be told
// as it is.
#include "Services/Cleanup/RemovalChecks/PreRemovalCheck.h"
#include "Services/Cleanup/RemovalChecks/WorktreeSurvey.h"
#include "Services/Cleanup/Run/CleanupCoordinator.h"
#include "Services/Cleanup/Run/CleanupPreflight.h"
#include "Support/AdvisedCommandShell.h"
#include "Support/ByteNamedFiles.h"
#include "Support/CleanupRunFixture.h"
#include "Support/DeepFolder.h"
#include "Support/RecoveryBranch.h"
#include "Support/ScopedMount.h"
#include "Support/TemporaryFolder.h"
#include "Support/UnprivilegedChild.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace CleanupRunInside {

using enum CleanupStage;

void ignoreInRepository(const CleanupRunFixture& f, const QByteArray& patterns)
{
    QFile file(f.repository + "/.git/info/exclude");
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(patterns);
}

// The worktree as its user sees it: HEAD, the index entries with their flags, every file's state,
// the stash, the branches and every file's bytes (those of repositories inside it too).
QByteArray worktreeAsTheUserHasIt(const CleanupRunFixture& f)
{
    QByteArray state = f.git(f.worktree, {"rev-parse", "--symbolic-full-name", "HEAD"}) + f.git(f.worktree, {"rev-parse", "HEAD"})
                       + f.git(f.worktree, {"ls-files", "--stage", "-z"}) + f.git(f.worktree, {"ls-files", "-t", "-v", "-z"})
                       + f.git(f.worktree, {"status", "--porcelain=v2", "-z", "--branch", "--untracked-files=all",
                                            "--ignored=matching"})
                       + f.git(f.worktree, {"stash", "list", "--format=%H %gs"})
                       + f.git(f.worktree, {"for-each-ref", "--format=%(refname) %(objectname)", "refs/heads"});
    const QMap<QByteArray, QByteArray> files = ByteNamedFiles::beneath(f.worktree);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        state += it.key() + '=' + it.value() + '\n';
    return state;
}

QString summaryText(const CleanupReceipt& receipt)
{
    return receipt.errorSummary.text().value_or(QString());
}

// ---- Another repository or worktree inside ----

struct RepositoryInside {
    const char* name;
    // Makes it, and returns its folder relative to the worktree.
    std::function<QString(CleanupRunFixture&)> make;
    // The verdict of a review: the inspection sees a repository beneath an ignored folder it sizes.
    WorktreeSafety verdict;
    // What the refusal names it holding; none for a worktree of another repository.
    QStringList holdings;
    // The subject of its last commit.
    const char* lastCommit = "only here";
};

void PrintTo(const RepositoryInside& value, std::ostream* out)
{
    *out << value.name;
}

// A commit that exists only in the repository at `folder`, and an edit beside it.
void workOnlyThere(CleanupRunFixture& f, const QString& folder)
{
    f.sandbox.commitFile(folder, "only-here.txt", "a commit nobody else has\n", "only here");
    f.sandbox.writeFile(folder, "unsaved.txt", "an edit\n");
}

// A clone of the fixture's bare remote at `relative` in the worktree, in a folder its repository
// ignores, as CMake, pip and Terraform make them; returns its path.
QString cloneOfTheRemote(CleanupRunFixture& f, const QString& relative, const QStringList& options = {})
{
    ignoreInRepository(f, relative.section('/', 0, 0).toUtf8() + "/\n");
    f.git(f.worktree, QStringList{"clone", "--quiet"} + options + QStringList{"file://" + f.remote, relative});
    return f.worktree + "/" + relative;
}

// A release of the remote ("v1.0", one commit behind main) cloned at `relative` as build scripts
// and module installers fetch one: shallow, HEAD detached at the tag, no remote-tracking ref.
QString pinnedReleaseOfTheRemote(CleanupRunFixture& f, const QString& relative)
{
    f.git(f.remote, {"tag", "-a", "-m", "Release 1.0", "v1.0", "main~1"});
    return cloneOfTheRemote(f, relative, {"--depth", "1", "--branch", "v1.0"});
}

QString trackedFileOf(const CleanupRunFixture& f, const QString& clone)
{
    return QString::fromUtf8(f.git(clone, {"ls-files"})).section('\n', 0, 0);
}

const RepositoryInside repositoriesInside[] = {
    {"AnotherWorktreeOfTheRepositoryInAnIgnoredFolder",
     [](CleanupRunFixture& f) {
         ignoreInRepository(f, ".claude/\n");
         const QString inner = f.worktree + "/.claude/worktrees/agent";
         f.git(f.repository, {"worktree", "add", "--quiet", "-b", "agent", inner});
         workOnlyThere(f, inner);
         return QString(".claude/worktrees/agent");
     },
     WorktreeSafety::manualReview,
     {}},
    {"AnIgnoredCloneWithACommitOfItsOwn",
     [](CleanupRunFixture& f) {
         ignoreInRepository(f, "vendor/\n");
         f.git(f.worktree, {"clone", "--quiet", f.remote, "vendor/lib"});
         workOnlyThere(f, f.worktree + "/vendor/lib");
         return QString("vendor/lib");
     },
     WorktreeSafety::manualReview,
     {"untracked files", "commits no remote holds"}},
    // Rebuildable output is never walked by an inspection: only the preflight's survey sees it.
    {"ARepositoryInRebuildableOutput",
     [](CleanupRunFixture& f) {
         f.git(f.worktree, {"init", "--quiet", "node_modules/pkg"});
         workOnlyThere(f, f.worktree + "/node_modules/pkg");
         return QString("node_modules/pkg");
     },
     WorktreeSafety::cleanMerged,
     {"untracked files", "commits no remote holds"}},
    // Git's status does not look for a ".git" in a folder that holds tracked files.
    {"ARepositoryMadeInATrackedFolder",
     [](CleanupRunFixture& f) {
         f.git(f.worktree, {"init", "--quiet", "src"});
         f.git(f.worktree + "/src", {"add", "app.txt"});
         f.git(f.worktree + "/src", {"commit", "--quiet", "-m", "only here"});
         return QString("src");
     },
     WorktreeSafety::cleanMerged,
     {"commits no remote holds"}},
    // Clones of build and tool folders, each holding one thing of its own.
    {"AFetchContentCloneWithALocalCommit",
     [](CleanupRunFixture& f) {
         const QString clone = cloneOfTheRemote(f, "build/_deps/googletest-src");
         f.sandbox.commitFile(clone, "patch.txt", "a local patch\n", "only here");
         return QString("build/_deps/googletest-src");
     },
     WorktreeSafety::cleanMerged,
     {"commits no remote holds"}},
    {"APipCloneWithAStash",
     [](CleanupRunFixture& f) {
         const QString clone = cloneOfTheRemote(f, ".venv/src/pkg");
         f.sandbox.writeFile(clone, trackedFileOf(f, clone), "an edit put aside\n");
         f.git(clone, {"stash", "--quiet"});
         return QString(".venv/src/pkg");
     },
     WorktreeSafety::cleanMerged,
     {"a stash"},
     nullptr},
    {"APinnedReleaseWithACommitOfItsOwn",
     [](CleanupRunFixture& f) {
         const QString clone = pinnedReleaseOfTheRemote(f, "deps/lib");
         f.sandbox.commitFile(clone, "patch.txt", "a local patch\n", "only here");
         return QString("deps/lib");
     },
     WorktreeSafety::manualReview,
     {"commits no remote holds"}},
    {"ATerraformModuleWithAnUntrackedFile",
     [](CleanupRunFixture& f) {
         const QString clone = cloneOfTheRemote(f, ".terraform/modules/vpc");
         f.sandbox.writeFile(clone, "override.tf", "# local\n");
         return QString(".terraform/modules/vpc");
     },
     WorktreeSafety::manualReview,
     {"untracked files"},
     nullptr},
};

class WorktreeWithARepositoryInside : public ::testing::TestWithParam<RepositoryInside> {};

TEST_P(WorktreeWithARepositoryInside, IsRefusedNamingItAndLeftAsItWas)
{
    CleanupRunFixture f;
    const QString inside = GetParam().make(f);
    const CleanupPlan plan = f.plan();
    EXPECT_EQ(plan.worktree.safety, GetParam().verdict);
    const QByteArray before = worktreeAsTheUserHasIt(f);

    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(receipt.outcome, CleanupOutcome::failed);
    EXPECT_EQ(summaryText(receipt), WorktreeSurvey::repositoryText(inside, 0, GetParam().holdings));
    EXPECT_EQ(f.stages(), QList<CleanupStage>{preflight});
    EXPECT_EQ(worktreeAsTheUserHasIt(f), before);
    const QByteArray lastCommit = GetParam().lastCommit ? QByteArray(GetParam().lastCommit) + "\n"
                                                        : f.git(f.remote, {"log", "-1", "--format=%s", "main"});
    EXPECT_EQ(f.git(f.worktree + "/" + inside, {"log", "-1", "--format=%s"}), lastCommit);
    EXPECT_TRUE(f.receipts->all().empty());
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, WorktreeWithARepositoryInside, ::testing::ValuesIn(repositoriesInside),
                         [](const auto& info) { return std::string(info.param.name); });

// Clones that hold nothing of their own go with the worktree, named among what disappears.
struct PristineClone {
    const char* name;
    const char* folder;
    bool pinnedAtARelease = false;
};

void PrintTo(const PristineClone& value, std::ostream* out)
{
    *out << value.name;
}

const PristineClone pristineClones[] = {
    {"FetchContent", "build/_deps/googletest-src"},
    {"PipEditable", ".venv/src/pkg"},
    {"TerraformModule", ".terraform/modules/vpc"},
    {"PinnedAtARelease", "deps/lib", true},
};

class WorktreeWithAPristineCloneInside : public ::testing::TestWithParam<PristineClone> {};

TEST_P(WorktreeWithAPristineCloneInside, IsRemovedWithItAndNothingIsLost)
{
    CleanupRunFixture f;
    const QString clone = GetParam().pinnedAtARelease ? pinnedReleaseOfTheRemote(f, GetParam().folder)
                                                      : cloneOfTheRemote(f, GetParam().folder);
    const QByteArray cloneHead = f.git(clone, {"rev-parse", "HEAD"});
    const CleanupPlan plan = f.plan();
    EXPECT_EQ(plan.worktree.safety, WorktreeSafety::cleanMerged);
    EXPECT_EQ(f.coordinator->preflight(plan.worktree, false).repositoriesThatGo, QStringList{GetParam().folder});

    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryText(receipt).toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    EXPECT_EQ(f.git(f.remote, {"rev-parse", GetParam().pinnedAtARelease ? "v1.0^{commit}" : "main"}), cloneHead);
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, WorktreeWithAPristineCloneInside, ::testing::ValuesIn(pristineClones),
                         [](const auto& info) { return std::string(info.param.name); });

// One made while the run preserved: the check just before the removal finds it.
TEST(CleanupRunRepositoryInside, OneMadeWhileTheRunPushedStopsItBeforeTheRemoval)
{
    CleanupRunFixture f;
    f.writeWork();
    const CleanupPlan plan = f.plan();
    f.runner->setInterceptor([&f](const CommandInvocation& invocation) -> std::optional<Result<CommandResult>> {
        if (invocation.arguments.value(0) == "push" && !QFileInfo::exists(f.worktree + "/node_modules/pkg"))
            f.git(f.worktree, {"init", "--quiet", "node_modules/pkg"});
        return std::nullopt;
    });

    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(receipt.outcome, CleanupOutcome::partiallyCompleted);
    EXPECT_TRUE(summaryText(receipt).startsWith(
        Failure(TallowmereError::worktreeRemovalFailed(f.worktree, WorktreeSurvey::repositoryText("node_modules/pkg", 0, {"commits no remote holds"})))
            .description()))
        << summaryText(receipt).toStdString();
    EXPECT_TRUE(QFileInfo::exists(f.worktree + "/node_modules/pkg/.git"));
    EXPECT_TRUE(f.workIsInWorktree());
    EXPECT_EQ(f.currentBranch(), "feature");
    EXPECT_TRUE(f.workIsInCommit(*f.remoteBranch(branch)));
}

// ---- Submodules ----

struct SubmoduleState {
    const char* name;
    bool deinitialised;
    bool withWork;
    WorktreeSafety verdict;
};

void PrintTo(const SubmoduleState& value, std::ostream* out)
{
    *out << value.name;
}

const SubmoduleState submoduleStates[] = {
    {"Populated", false, false, WorktreeSafety::manualReview},
    {"PopulatedBesideWorkToPreserve", false, true, WorktreeSafety::dirtyTrackedChanges},
    {"Deinitialised", true, false, WorktreeSafety::manualReview},
};

class WorktreeWithSubmodules : public ::testing::TestWithParam<SubmoduleState> {};

// Git does not remove such a worktree unless forced: the run stops before it makes a branch.
TEST_P(WorktreeWithSubmodules, IsRefusedBeforeAnythingChangesWithTheCommandThatRemovesIt)
{
    CleanupRunFixture f;
    const QString library = f.sandbox.makeRepository("library");
    f.sandbox.commitFile(library, "lib.txt", "lib\n", "lib");
    f.git(f.worktree, {"-c", "protocol.file.allow=always", "submodule", "add", "--quiet", library, "lib"});
    f.git(f.worktree, {"commit", "--quiet", "-m", "lib"});
    f.git(f.worktree, {"push", "--quiet", "origin", "feature"});
    if (GetParam().deinitialised)
        f.git(f.worktree, {"submodule", "deinit", "--quiet", "--all"});
    if (GetParam().withWork)
        f.writeWork();
    const CleanupPlan plan = f.plan();
    EXPECT_EQ(plan.worktree.safety, GetParam().verdict);
    const QByteArray before = worktreeAsTheUserHasIt(f);

    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(receipt.outcome, CleanupOutcome::failed);
    EXPECT_EQ(summaryText(receipt), CleanupPreflight::submodulesText(plan.worktree));
    EXPECT_EQ(f.stages(), QList<CleanupStage>{preflight});
    EXPECT_EQ(worktreeAsTheUserHasIt(f), before);
    EXPECT_EQ(f.git(f.repository, {"branch", "--list", branch}), "");
    EXPECT_EQ(f.remoteBranch(branch), std::nullopt);
    EXPECT_TRUE(f.receipts->all().empty());

    const std::optional<QString> command = AdvisedCommandShell::advised(summaryText(receipt));
    ASSERT_TRUE(command.has_value());
    ASSERT_TRUE(AdvisedCommandShell::run(f.sandbox.path(), *command));
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, WorktreeWithSubmodules, ::testing::ValuesIn(submoduleStates),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A file system mounted inside ----

struct MountInside {
    const char* name;
    ScopedMount::Kind kind;
};

void PrintTo(const MountInside& value, std::ostream* out)
{
    *out << value.name;
}

class WorktreeWithAMountInside : public ::testing::TestWithParam<MountInside> {};

TEST_P(WorktreeWithAMountInside, IsRefusedNamingItWhileEveryFileOnItStays)
{
    CleanupRunFixture f;
    TemporaryFolder elsewhere;
    const QString kept = elsewhere.write("kept.txt", "not the worktree's\n");
    ignoreInRepository(f, "cache/\n");
    const QString point = f.sandbox.folder().makeFolder("worktrees/feature/cache");
    const ScopedMount mount(GetParam().kind, point, elsewhere.path());
    if (!mount.mounted())
        GTEST_SKIP() << mount.skipReason();
    TemporaryFolder::writeAt(point + "/on-the-mount.txt", "written there\n");
    const CleanupPlan plan = f.plan();
    EXPECT_EQ(plan.worktree.safety, WorktreeSafety::manualReview);
    const QByteArray before = worktreeAsTheUserHasIt(f);

    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(receipt.outcome, CleanupOutcome::failed);
    // Said as it is: nothing asks the user to unmount what a RAM disk would lose.
    EXPECT_EQ(summaryText(receipt),
              "A file system is mounted inside the worktree at cache: removing the worktree would delete the files on "
              "it. Unmounting it takes those files away with that file system, and a RAM disk (tmpfs) erases them for "
              "good.");
    EXPECT_EQ(f.stages(), QList<CleanupStage>{preflight});
    EXPECT_EQ(worktreeAsTheUserHasIt(f), before);
    EXPECT_TRUE(QFileInfo::exists(point + "/on-the-mount.txt"));
    if (GetParam().kind == ScopedMount::Kind::bind) {
        EXPECT_TRUE(QFileInfo::exists(kept));
    }
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, WorktreeWithAMountInside,
                         ::testing::Values(MountInside{"AFolderBoundFromElsewhere", ScopedMount::Kind::bind},
                                           MountInside{"ATmpfs", ScopedMount::Kind::tmpfs}),
                         [](const auto& info) { return std::string(info.param.name); });

// A worktree made on a RAM disk of its own: the refusal says what unmounting it would do.
TEST(CleanupRunMountInside, AWorktreeThatIsAMountPointIsRefusedSayingWhatUnmountingDoes)
{
    CleanupRunFixture f;
    const QString point = f.sandbox.folder().makeFolder("worktrees/in-memory");
    const ScopedMount mount(ScopedMount::Kind::tmpfs, point);
    if (!mount.mounted())
        GTEST_SKIP() << mount.skipReason();
    f.git(f.repository, {"worktree", "add", "--quiet", "-b", "in-memory", point});
    f.worktree = point;
    const CleanupPlan plan = f.plan();
    const QByteArray before = worktreeAsTheUserHasIt(f);

    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(receipt.outcome, CleanupOutcome::failed);
    EXPECT_EQ(summaryText(receipt),
              "The worktree's folder is a mount point: the worktree lives on a RAM disk or another file system mounted "
              "there, and git would delete the files on it and then fail to remove the folder. Unmounting it takes "
              "those files away with that file system, and a RAM disk (tmpfs) erases them for good.");
    EXPECT_EQ(f.stages(), QList<CleanupStage>{preflight});
    EXPECT_EQ(worktreeAsTheUserHasIt(f), before);
}

// ---- What git cannot delete ----

TEST(CleanupRunWhatGitCannotDelete, APathTooLongToNameIsRefusedNamingIt)
{
    CleanupRunFixture f;
    f.writeWork();
    QDir().mkpath(f.worktree + "/node_modules");
    const DeepFolder deep(f.worktree + "/node_modules", "index.js", "generated\n");
    ASSERT_TRUE(deep.made());
    const CleanupPlan plan = f.plan();
    const QByteArray before = worktreeAsTheUserHasIt(f);

    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(receipt.outcome, CleanupOutcome::failed);
    EXPECT_TRUE(summaryText(receipt).startsWith("The path node_modules/" + deep.topName().left(40)))
        << summaryText(receipt).toStdString();
    EXPECT_EQ(summaryText(receipt), WorktreeSurvey::of(f.worktree).refusal());
    EXPECT_EQ(f.stages(), QList<CleanupStage>{preflight});
    EXPECT_EQ(worktreeAsTheUserHasIt(f), before);
    EXPECT_FALSE(f.remoteBranch(branch).has_value());
}

// Run as nobody over a fixture of its own: a folder of read-only folders (a Go module cache) in an
// ignored folder. Prints the outcome, the summary, the stages, whether the worktree compares equal,
// whether the recovery branch reached the remote, and whether the cache is whole.
int reportReadOnlyCache(const QStringList& arguments)
{
    UnprivilegedChild::useHome(arguments.at(0));
    int argc = 1;
    char name[] = "child";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    int status = 0;
    {
        CleanupRunFixture f;
        f.writeWork();
        ignoreInRepository(f, "gocache/\n");
        const QString module = f.worktree + "/gocache/mod/example.com/pkg@v1.2.0";
        f.write("gocache/mod/example.com/pkg@v1.2.0/pkg.go", "package pkg\n");
        for (const QString& folder : {module, f.worktree + "/gocache/mod/example.com"})
            ::chmod(QFile::encodeName(folder).constData(), 0555);
        const CleanupPlan plan = f.plan();
        const QByteArray before = worktreeAsTheUserHasIt(f);

        const CleanupReceipt receipt = f.execute(plan);

        std::printf("%s\n%s\n", qUtf8Printable(toRaw(receipt.outcome)), qUtf8Printable(summaryText(receipt)));
        std::printf("stages %d\n", int(f.stages().size()));
        std::printf("equal %d\n", worktreeAsTheUserHasIt(f) == before);
        std::printf("pushed %d\n", f.remoteBranch(branch).has_value());
        std::printf("cache %d\n", QFileInfo::exists(module + "/pkg.go"));
        for (const QString& folder : {module, f.worktree + "/gocache/mod/example.com"})
            ::chmod(QFile::encodeName(folder).constData(), 0755);
        status = ::testing::Test::HasFailure() ? 1 : 0;
    }
    return status;
}

const bool readOnlyCacheRegistered = UnprivilegedChild::add(QStringLiteral("cleanup-read-only-cache"), reportReadOnlyCache);

TEST(CleanupRunWhatGitCannotDelete, AFolderTheUserCannotEmptyIsRefusedNamingIt)
{
    TemporaryFolder home;
    UnprivilegedChild::openAsHome(home.path());

    const auto outcome = UnprivilegedChild::run("cleanup-read-only-cache", {home.path()});

    ASSERT_EQ(outcome.exitCode, 0) << outcome.output.toStdString() << outcome.errorOutput.toStdString();
    const QStringList lines = outcome.output.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << outcome.output.toStdString();
    EXPECT_EQ(lines[0], "failed");
    EXPECT_EQ(lines[1], WorktreeSurvey::undeletableText({"gocache/mod/example.com", "this user lacks write permission on it"}));
    EXPECT_EQ(lines.mid(2), (QStringList{"stages 1", "equal 1", "pushed 0", "cache 1"}));
}

// Git drops its record of the worktree even when it stops part-way. Here the path too long to name
// appears just as git starts to remove the worktree.
TEST(CleanupRunWhatGitCannotDelete, ARemovalGitStopsPartWayIsToldAsItIsWithoutAdvice)
{
    CleanupRunFixture f;
    f.writeWork();
    const CleanupPlan plan = f.plan();
    std::unique_ptr<DeepFolder> deep;
    f.runner->setInterceptor([&](const CommandInvocation& invocation) -> std::optional<Result<CommandResult>> {
        if (invocation.arguments.mid(0, 2) == QStringList{"worktree", "remove"} && !deep) {
            QDir().mkpath(f.worktree + "/node_modules");
            deep = std::make_unique<DeepFolder>(f.worktree + "/node_modules", "index.js", "generated\n");
        }
        return std::nullopt;
    });

    const CleanupReceipt receipt = f.execute(plan);

    ASSERT_TRUE(deep && deep->made());
    const QString summary = summaryText(receipt);
    EXPECT_EQ(receipt.outcome, CleanupOutcome::failed);
    EXPECT_FALSE(receipt.removalSucceeded);
    EXPECT_TRUE(summary.startsWith("Git stopped part-way through removing the worktree at " + f.worktree + ": error: failed to delete '"))
        << summary.toStdString();
    // What is left (which files git reached first is up to the file system), counted and named.
    QProcess find;
    find.setWorkingDirectory(f.worktree);
    find.start("/usr/bin/find", {".", "-type", "f"});
    ASSERT_TRUE(find.waitForFinished(30'000));
    QList<QByteArray> left = find.readAllStandardOutput().split('\n');
    left.removeAll(QByteArray());
    std::ranges::sort(left);
    ASSERT_FALSE(left.isEmpty());
    EXPECT_TRUE(summary.contains(". The folder is no longer a Git worktree, and " + QString::number(left.size())
                                 + " file(s) remain in it: "))
        << summary.toStdString();
    for (const QByteArray& file : left.mid(0, 3)) {
        // "./<path>"; a path too long to read is named by its ends.
        const QString named = QString::fromUtf8(file.mid(2)).left(40);
        EXPECT_TRUE(summary.contains(named)) << named.toStdString() << " / " << summary.toStdString();
    }
    EXPECT_TRUE(summary.endsWith(QStringLiteral(" Its work is on the remote branch origin/%1 at %2 and on the local branch %1, and 1 "
                                                "of its file(s) are in the Recovery Vault.")
                                     .arg(branch, receipt.preservedCommitSHA.value_or("?").left(12))))
        << summary.toStdString();
    EXPECT_FALSE(summary.contains("git -C")) << summary.toStdString();
    EXPECT_FALSE(summary.contains("left as it was")) << summary.toStdString();
    // Where it says the work is, it is.
    EXPECT_TRUE(f.workIsInCommit(*f.remoteBranch(branch)));
    EXPECT_EQ(f.git(f.repository, {"rev-parse", "refs/heads/" + branch}).trimmed(), f.remoteBranch(branch)->toUtf8());
    EXPECT_EQ(f.vault->entries().size(), 1u);
    EXPECT_FALSE(f.git(f.repository, {"worktree", "list", "--porcelain"}).contains(QFile::encodeName(f.worktree)));
}

} // namespace CleanupRunInside
