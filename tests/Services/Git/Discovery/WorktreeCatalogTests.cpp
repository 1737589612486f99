/*
 * Tests how WorktreeCatalog turns watched folders into a sorted list of worktrees, and how it
 * attaches and checks pull requests for them. refresh discovers repositories, lists each one's
 * worktrees once, inspects each worktree (possibly on several threads) and sorts the results; the
 * tests also cover stopping part way. The Catalog fixture routes every git command through one
 * RecordingProcessRunner, so tests can count listings and read the first commands. StubInspector
 * keeps git's real listing but replaces inspection with a record that carries a chosen size.
 * TableGitHub answers pull request lists from a table, and the parameterized suite drives the real
 * GitHubCLIService through a scripted FakeGitHubCLI across three checks in a row.
 */
#include "Services/FileSystem/DirectorySizeScanner.h"
#include "Services/Git/Discovery/RepositoryDiscoveryService.h"
#include "Services/Git/Discovery/WorktreeCatalog.h"
#include "Services/Git/Inspection/FileSystemActivityDetector.h"
#include "Services/Git/Inspection/GitWorktreeInspector.h"
#include "Services/Git/Inspection/WorktreeSafetyClassifier.h"
#include "Services/GitHub/GitHubCLIService.h"
#include "Shared/Foundation/StandardizedPath.h"
#include "Support/FakeGitHubCLI.h"
#include "Support/GitWorktreeFixture.h"
#include "Support/RecordingProcessRunner.h"
#include "Support/RowName.h"

#include <QDir>
#include <QHash>
#include <QMap>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// Lists worktrees through git; an inspection is a cheap record with the size a test chose. Records
// what it was asked (calls may come from several threads), and can fail the listing of chosen
// repositories.
class StubInspector final : public WorktreeInspecting {
public:
    // The real inspector gets no size scanner and no activity detector; the stub only ever calls
    // its listWorktrees, so neither is needed.
    explicit StubInspector(GitCommandRunner git) : m_real(std::move(git), nullptr, nullptr) {}

    // Keys are standardized so a path the catalog spells differently still matches; a path with no
    // entry inspects as 0 bytes through QHash::value.
    QHash<QString, qint64> sizes;        // by standardized path
    QSet<QString> failingListings;       // standardized repository roots
    // Called under the mutex with the running count of inspections, so a test can ask for a stop
    // on exactly the Nth inspection.
    std::function<void(int inspected)> onInspect = [](int) {};
    mutable QStringList listed;
    mutable QList<std::pair<QString, QString>> inspected; // worktree, repository root
    mutable QList<WorktreeInspectionOptions> options;
    // Filled after onInspect runs, so an inspection whose callback asks for the stop is itself
    // never counted as ended before it.
    mutable QSet<QString> endedBeforeStop; // inspections that ended before a stop was asked for
    // Guards the recorded lists because the catalog may inspect on several threads; listWorktrees
    // holds it only while appending.
    mutable std::mutex mutex;

    // The unstandardized root is recorded before the failure check, so a repository whose listing
    // fails still shows up in listed.
    Result<QList<GitWorktreeEntry>> listWorktrees(const QString& repositoryRoot, std::stop_token stop = {}) const override
    {
        {
            std::lock_guard lock(mutex);
            listed.append(repositoryRoot);
        }
        if (failingListings.contains(StandardizedPath::of(repositoryRoot)))
            return std::unexpected(Failure(TallowmereError::commandFailed("git worktree list --porcelain -z", 128, "broken")));
        return m_real.listWorktrees(repositoryRoot, std::move(stop));
    }

    Worktree inspect(const GitWorktreeEntry& entry, const QString& repositoryRoot,
                     const WorktreeInspectionOptions& inspectionOptions, std::stop_token stop = {}) const override
    {
        // The lock is held for the whole inspection, so inspections never overlap inside the stub
        // and the count passed to onInspect rises in the order they end.
        std::lock_guard lock(mutex);
        inspected.append({entry.path, repositoryRoot});
        options.append(inspectionOptions);
        Worktree worktree;
        worktree.path = entry.path;
        worktree.repositoryRoot = repositoryRoot;
        worktree.repositoryName = QFileInfo(repositoryRoot).fileName();
        worktree.isMain = entry.isMain;
        worktree.sizeBytes = sizes.value(StandardizedPath::of(entry.path));
        // The callback runs before the stop is read, which lets a callback that requests the stop
        // leave its own inspection out of endedBeforeStop.
        onInspect(static_cast<int>(inspected.size()));
        if (!stop.stop_requested())
            endedBeforeStop.insert(entry.path);
        return worktree;
    }

private:
    GitWorktreeInspector m_real;
};

// Each test gets a fresh git sandbox; the catalog pairs real repository discovery with the stub
// inspector and the recording git runner.
class Catalog : public ::testing::Test {
protected:
    GitWorktreeFixture fixture;
    std::shared_ptr<RecordingProcessRunner> runner = std::make_shared<RecordingProcessRunner>();
    GitCommandRunner git{runner, GitSandbox::gitPath()};
    std::shared_ptr<StubInspector> inspector = std::make_shared<StubInspector>(git);
    WorktreeCatalog catalog{std::make_shared<RepositoryDiscoveryService>(), inspector, git};

    QString sandbox() const { return fixture.sandbox.path(); }
    // Paths are made relative to the sandbox so expected lists read like "worktrees/a" instead of
    // absolute temporary paths.
    QStringList paths(const QList<Worktree>& worktrees) const
    {
        QStringList list;
        for (const Worktree& worktree : worktrees)
            list.append(QDir(sandbox()).relativeFilePath(worktree.path));
        return list;
    }
    // Each clone of the fixture's remote is a separate repository, and its folder name becomes
    // that repository's name.
    QString clone(const QString& relative) const
    {
        const QString path = fixture.sandbox.filePath(relative);
        fixture.sandbox.git(sandbox(), {"clone", "--quiet", "--", fixture.remote, path});
        return path;
    }
    void size(const QString& path, qint64 bytes) { inspector->sizes.insert(StandardizedPath::of(path), bytes); }
};

// With the real inspector and no sizes, every size is equal, so the two linked worktrees may come
// out in either order; the assertion therefore compares them as a set.
TEST_F(Catalog, MainAndLinkedWorktreesMakeOneRepositoryInspectedOnce)
{
    fixture.addWorktree("a");
    fixture.addWorktree("b");
    auto scanner = std::make_shared<DirectorySizeScanner>(2, 600s, std::make_shared<SystemClock>());
    auto real = std::make_shared<GitWorktreeInspector>(git, scanner,
                                                       std::make_shared<FileSystemActivityDetector>(std::make_shared<SystemClock>()));
    WorktreeCatalog realCatalog(std::make_shared<RepositoryDiscoveryService>(), real, git);

    // The watched folder holds "project", "seed" and the linked worktrees in "worktrees".
    const auto worktrees = realCatalog.refresh({sandbox()}, {.includeSizes = false});
    const QStringList found = paths(worktrees);
    ASSERT_EQ(found.size(), 4) << found.join(' ').toStdString();
    EXPECT_EQ(found.first(), "project");
    EXPECT_EQ(QSet<QString>(found.begin() + 1, found.begin() + 3), (QSet<QString>{"worktrees/a", "worktrees/b"}));
    EXPECT_EQ(found.at(3), "seed");
    // The first three rows (main plus both linked worktrees) all belong to the fixture's
    // repository; only "seed" comes from elsewhere.
    for (const Worktree& worktree : worktrees.mid(0, 3)) {
        EXPECT_EQ(worktree.repositoryRoot, fixture.repository);
        EXPECT_EQ(worktree.repositoryName, "project");
        EXPECT_EQ(worktree.inspectionError, std::nullopt);
    }

    // Each repository is listed once.
    int listings = 0;
    // Counts over every command the runner saw, inspection commands included; only listings start
    // with "worktree list", and there are two repositories, project and seed.
    for (const CommandInvocation& invocation : runner->invocations())
        if (invocation.arguments.mid(0, 2) == QStringList{"worktree", "list"})
            ++listings;
    EXPECT_EQ(listings, 2);
    // The first commands ask the first folder found for its common directory and its top level.
    const auto invocations = runner->invocations();
    ASSERT_GE(invocations.size(), 2);
    EXPECT_EQ(invocations[0].arguments, (QStringList{"rev-parse", "--path-format=absolute", "--git-common-dir"}));
    EXPECT_EQ(invocations[0].timeout, 20s);
    EXPECT_EQ(invocations[1].arguments, (QStringList{"rev-parse", "--show-toplevel"}));
    EXPECT_EQ(invocations[1].timeout, 20s);
    EXPECT_EQ(invocations[1].currentDirectory, invocations[0].currentDirectory);
    const QString first = QDir(sandbox()).relativeFilePath(invocations[0].currentDirectory.value_or(""));
    // Discovery order of the two repositories is not fixed, so the first folder asked may be
    // either.
    EXPECT_TRUE(first == "project" || first == "seed") << first.toStdString();
}

// The main worktree is not under the watched folder, yet it is returned and sorts first, because
// the whole repository is reached through a linked worktree.
TEST_F(Catalog, ALinkedWorktreeBringsItsWholeRepository)
{
    fixture.addWorktree("a");
    fixture.addWorktree("b");
    // Only the folder of the linked worktrees is watched; the main worktree lies outside it.
    const auto worktrees = catalog.refresh({fixture.sandbox.filePath("worktrees")});
    ASSERT_EQ(paths(worktrees).size(), 3);
    EXPECT_EQ(paths(worktrees).first(), "project");
    // Listed once, from whichever linked worktree was found first.
    ASSERT_EQ(inspector->listed.size(), 1);
    EXPECT_TRUE(inspector->listed.first() == fixture.worktreePath("a") || inspector->listed.first() == fixture.worktreePath("b"));
    for (const auto& [worktree, root] : inspector->inspected)
        EXPECT_EQ(root, fixture.repository) << worktree.toStdString();
}

// The expected order traces as: "Zed" before "alpha" because 'Z' (0x5A) precedes 'a' (0x61); the
// two repositories named "project" share one name group, their mains first by larger size
// (other/project 50, project 10), then their linked worktrees by larger size across both
// repositories (other-c 100, b 30, a 5); "seed" has no size entry and sorts by name last.
TEST_F(Catalog, SortsByNameInCodePointOrderThenMainThenSize)
{
    // Two clones of one remote are two repositories, both named "project".
    const QString other = clone("other/project");
    fixture.sandbox.git(other, {"worktree", "add", "--quiet", "-b", "c", "--", fixture.sandbox.filePath("other-c"), "main"});
    const QString a = fixture.addWorktree("a");
    const QString b = fixture.addWorktree("b");
    const QString zed = clone("Zed");
    const QString alpha = clone("alpha");
    size(fixture.repository, 10);
    size(other, 50);
    size(a, 5);
    size(b, 30);
    size(fixture.sandbox.filePath("other-c"), 100);
    size(zed, 1);
    size(alpha, 1000);

    const auto worktrees = catalog.refresh({sandbox()});
    EXPECT_EQ(paths(worktrees), (QStringList{"Zed", "alpha", "other/project", "project", "other-c", "worktrees/b",
                                             "worktrees/a", "seed"}));
}

TEST_F(Catalog, BrokenClonesAndFailedListingsAreLeftOut)
{
    // An empty ".git" folder is not a repository; it must be skipped before any listing, which the
    // last assertion checks.
    fixture.sandbox.folder().makeFolder("broken/.git");
    const QString alpha = clone("alpha");
    // Failing the listing of the fixture's repository drops all of its worktrees while the other
    // repositories are still returned.
    inspector->failingListings = {StandardizedPath::of(fixture.repository)};
    const auto worktrees = catalog.refresh({sandbox()});
    EXPECT_EQ(paths(worktrees), (QStringList{"alpha", "seed"}));
    EXPECT_FALSE(inspector->listed.contains(fixture.sandbox.filePath("broken")));
}

TEST_F(Catalog, NothingToFind)
{
    EXPECT_TRUE(catalog.refresh({}).isEmpty());
    // An empty folder tree and the fixture's remote folder both yield nothing, and no repository
    // is ever listed.
    EXPECT_TRUE(catalog.refresh({fixture.sandbox.folder().makeFolder("empty/deeper"), fixture.remote}).isEmpty());
    EXPECT_TRUE(inspector->listed.isEmpty());
}

TEST_F(Catalog, CancellationReturnsWhatWasInspectedSorted)
{
    fixture.addWorktree("a");
    fixture.addWorktree("b");
    std::stop_source cancelled;
    // A token already stopped before refresh begins means no repository is listed at all.
    cancelled.request_stop();
    EXPECT_TRUE(catalog.refresh({sandbox()}, {}, cancelled.get_token()).isEmpty());
    EXPECT_TRUE(inspector->listed.isEmpty());

    // One inspection at a time, stopped during the second inspection: only the first, fully
    // inspected, is returned, and no other repository is listed.
    std::stop_source stop;
    // With one inspection at a time, the second inspection asks for the stop; it is dropped, so
    // only the main worktree "project" remains, and the catalog itself must check the token before
    // listing seed, since the stub's listing ignores it.
    inspector->onInspect = [&](int count) {
        if (count == 2)
            stop.request_stop();
    };
    const auto worktrees =
        catalog.refresh({fixture.repository, fixture.sandbox.filePath("seed")}, {.maxParallelInspections = 1}, stop.get_token());
    EXPECT_EQ(paths(worktrees), QStringList{"project"});
    EXPECT_EQ(inspector->listed, QStringList{fixture.repository});
}

TEST_F(Catalog, SideBySideCancellationLeavesOutEveryUnfinishedInspection)
{
    // Seven worktrees (main plus six linked) with four parallel inspections; because the stub
    // serializes inspections, only the first two to end finish before the stop, so at most two
    // rows come back.
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        fixture.addWorktree(name);
    // The third inspection to end asks for the stop: it and every inspection not ended before
    // the stop are left out.
    std::stop_source stop;
    inspector->onInspect = [&](int count) {
        if (count == 3)
            stop.request_stop();
    };
    const auto worktrees = catalog.refresh({fixture.repository}, {.maxParallelInspections = 4}, stop.get_token());
    EXPECT_LE(worktrees.size(), 2);
    for (const Worktree& worktree : worktrees)
        EXPECT_TRUE(inspector->endedBeforeStop.contains(worktree.path)) << worktree.path.toStdString();
}

// Linked worktree c gets its own commit so its inspection differs from a and b; with project, a,
// b, c, other/project, other-d, alpha and seed there are eight rows, and the list must not depend
// on thread count.
TEST_F(Catalog, SideBySideInspectionsGiveTheSameListInTheSameOrder)
{
    fixture.addWorktree("a");
    fixture.addWorktree("b");
    fixture.sandbox.commitFile(fixture.addWorktree("c"), "c.txt", "c\n");
    const QString other = clone("other/project");
    fixture.sandbox.git(other, {"worktree", "add", "--quiet", "-b", "d", "--", fixture.sandbox.filePath("other-d"), "main"});
    clone("alpha");
    auto scanner = std::make_shared<DirectorySizeScanner>(2, 600s, std::make_shared<SystemClock>());
    auto real = std::make_shared<GitWorktreeInspector>(git, scanner, std::make_shared<FileSystemActivityDetector>());
    WorktreeCatalog realCatalog(std::make_shared<RepositoryDiscoveryService>(), real, git);

    const auto oneAtATime = realCatalog.refresh({sandbox()}, {.includeSizes = false, .maxParallelInspections = 1});
    ASSERT_EQ(oneAtATime.size(), 8);
    for (const int threads : {2, 8})
        EXPECT_EQ(realCatalog.refresh({sandbox()}, {.includeSizes = false, .maxParallelInspections = threads}), oneAtATime);
}

TEST_F(Catalog, InspectionOptionsFollowTheRefreshOptions)
{
    const QSet<QString> pinned{StandardizedPath::of(fixture.repository)};
    // includeSizes maps to includeSize, ignored entries are always requested, and pinned paths are
    // passed through unchanged.
    catalog.refresh({fixture.repository}, {.includeSizes = false, .pinnedPaths = pinned});
    ASSERT_EQ(inspector->options.size(), 1);
    WorktreeInspectionOptions expected;
    expected.includeSize = false;
    expected.includeIgnoredEntries = true;
    expected.pinnedPaths = pinned;
    EXPECT_EQ(inspector->options.first(), expected);
    // Checks the options' default activity window, 900 seconds, which the catalog leaves as is.
    EXPECT_EQ(expected.activityWindow, std::chrono::duration<double>(900));

    // The depth limit reaches discovery: the repository two levels down is found only at depth 2.
    const QString deep = clone("one/two/project");
    // From "one", depth 1 reaches only "one/two", where there is no repository; depth 2 reaches
    // "one/two/project".
    EXPECT_TRUE(catalog.refresh({fixture.sandbox.filePath("one")}, {.maxDepth = 1}).isEmpty());
    EXPECT_EQ(catalog.refresh({fixture.sandbox.filePath("one")}, {.maxDepth = 2}).size(), 1);
    Q_UNUSED(deep);
}

// Lists pull requests from a table by branch; records the lookups. Signed in to github.com.
class TableGitHub final : public GitHubServicing {
public:
    QMap<QString, Result<QList<PullRequestInfo>>> answers;
    QList<std::tuple<QString, QString, std::optional<QString>, std::optional<QString>>> lookups;

    GitHubIntegrationStatus status(std::stop_token = {}) override
    {
        return {.isInstalled = true, .authenticatedHosts = {"github.com"}};
    }
    std::optional<QString> defaultBranch(const QString&, const std::optional<QString>&, std::stop_token = {}) override
    {
        return std::nullopt;
    }
    Result<std::optional<PullRequestInfo>> findPullRequest(const QString&, const QString&, const std::optional<QString>&,
                                                           std::stop_token = {}) override
    {
        return std::optional<PullRequestInfo>{};
    }
    Result<QList<PullRequestInfo>> pullRequests(const QString& branch, const QString& folder,
                                                const std::optional<QString>& host,
                                                const std::optional<QString>& repository, std::stop_token = {}) override
    {
        lookups.append({branch, folder, host, repository});
        return answers.value(branch, QList<PullRequestInfo>{});
    }
    Result<QList<PullRequestInfo>> branchPullRequests(const QString&, const std::optional<QString>&, const QString&,
                                                      const std::optional<QString>&, const QString&,
                                                      std::stop_token = {}) override
    {
        return std::unexpected(Failure(TallowmereError::gitHubCLINotInstalled()));
    }
    Result<QList<PullRequestCommit>> pullRequestCommits(const PullRequestInfo&, const QString&,
                                                        const std::optional<QString>&, const std::optional<QString>&,
                                                        std::stop_token = {}) override
    {
        return std::unexpected(Failure(TallowmereError::gitHubCLINotInstalled()));
    }
    Result<PullRequestInfo> createDraftPullRequest(const QString&, const QString&, const QString&, const QString&,
                                                   const QString&, const std::optional<QString>&,
                                                   const std::optional<QString>&, std::stop_token = {}) override
    {
        return std::unexpected(Failure(TallowmereError::gitHubCLINotInstalled()));
    }
};

// Builds a linked worktree at /work/<branch> in the repository /work/main with its head preserved
// on a remote, and takes its verdict from the real classifier so expected values agree with it.
Worktree linked(const QString& branch, QList<GitRemote> remotes, std::optional<QString> trackedRemote = std::nullopt)
{
    Worktree worktree;
    worktree.path = "/work/" + branch;
    worktree.repositoryRoot = "/work/main";
    worktree.repositoryName = "main";
    worktree.branch = branch;
    worktree.remotes = std::move(remotes);
    worktree.tracking.remoteName = std::move(trackedRemote);
    worktree.tracking.headIsRemotelyPreserved = true;
    worktree.safety = WorktreeSafetyClassifier::classify(worktree);
    return worktree;
}

PullRequestInfo openPullRequestNumbered(int number)
{
    PullRequestInfo info;
    info.number = number;
    info.state = PullRequestState::open;
    return info;
}

// A catalog that inspects as the program does, its clock an hour after the files were written.
WorktreeCatalog catalogOverRealInspection(const GitCommandRunner& git)
{
    const auto clock = std::make_shared<ManualClock>(QDateTime::currentDateTimeUtc().addSecs(3600));
    return WorktreeCatalog(std::make_shared<RepositoryDiscoveryService>(),
                           std::make_shared<GitWorktreeInspector>(git, std::make_shared<DirectorySizeScanner>(2, 600s, clock),
                                                                  std::make_shared<FileSystemActivityDetector>(clock)),
                           git);
}

// The "reused" folder is listed by both repositories; whichever is discovered first, it must
// appear as one row that belongs to "other", compared through canonical paths because the two
// spellings can differ.
TEST(CatalogOverRealInspection, APathTwoRepositoriesListShowsOnceAsTheWorktreeItIs)
{
    GitWorktreeFixture fixture;
    const QString other = fixture.sandbox.makeRepository("other");
    const QString reused = fixture.reuseForAnotherRepository("reused", other);
    const WorktreeCatalog catalog =
        catalogOverRealInspection(GitCommandRunner(std::make_shared<RecordingProcessRunner>(), GitSandbox::gitPath()));
    WorktreeCatalog::RefreshOptions options;
    options.includeSizes = false;
    // Both repositories list the folder, in either order of discovery.
    for (const QStringList& roots : {QStringList{fixture.repository, other}, QStringList{other, fixture.repository}}) {
        QList<Worktree> atPath;
        for (const Worktree& worktree : catalog.refresh(roots, options))
            if (worktree.id() == StandardizedPath::of(reused))
                atPath.append(worktree);
        ASSERT_EQ(atPath.size(), 1) << roots.join(' ').toStdString();
        EXPECT_EQ(QFileInfo(atPath.first().repositoryRoot).canonicalFilePath(), QFileInfo(other).canonicalFilePath());
        EXPECT_EQ(atPath.first().safety, WorktreeSafety::detachedWithUniqueCommits);
    }
}

// Each linked worktree on a branch is looked up in the repository gh takes for it: the first
// remote in gh's order (upstream, github, origin, then the rest) naming a repository on a host gh
// is signed in to, whichever remote the branch tracks.
TEST(CatalogPullRequests, LooksUpLinkedBranchesInTheRepositoryGhTakes)
{
    // On a host gh is not signed in to, so it is passed over even when the branch tracks it.
    const GitRemote upstream{"upstream", "git@github.example.com:o/r.git", "git@github.example.com:o/r.git"};
    const GitRemote origin{"origin", "https://github.com/o/r.git", "https://github.com/o/r.git"};
    // Named "upstream" but pointing at github.com/team/r: for "fork" it wins over origin by gh's
    // order, though the branch tracks origin, giving the lookup "team/r".
    const GitRemote project{"upstream", "git@github.com:team/r.git", "git@github.com:team/r.git"};
    const GitRemote gitlab{"origin", "https://gitlab.com/o/r.git", "https://gitlab.com/o/r.git"};

    // None of these five is looked up: a main worktree, a bare one, a detached one with no branch,
    // one with no remotes, and one whose only remote is on gitlab.com, a host gh is not signed in
    // to.
    Worktree main = linked("main", {origin});
    main.isMain = true;
    Worktree bare = linked("bare", {origin});
    bare.isBare = true;
    Worktree detached = linked("detached", {origin});
    detached.branch.reset();
    detached.isDetached = true;
    Worktree unlinkedRemote = linked("nowhere", {});
    Worktree elsewhere = linked("elsewhere", {gitlab});
    elsewhere.pullRequest = openPullRequestNumbered(1); // kept: nothing is asked
    Worktree tracked = linked("tracked", {upstream, origin}, "upstream");
    Worktree untracked = linked("untracked", {upstream, origin});
    Worktree fork = linked("fork", {origin, project}, "origin");
    Worktree gone = linked("gone", {origin}, "origin");
    gone.pullRequest = openPullRequestNumbered(2);
    // Reclassified after the pull request is set, so the assertion below shows what the classifier
    // itself makes of an open pull request.
    gone.safety = WorktreeSafetyClassifier::classify(gone);
    ASSERT_EQ(gone.safety, WorktreeSafety::openPullRequest);
    Worktree failing = linked("failing", {origin}, "origin");
    failing.pullRequest = openPullRequestNumbered(3);
    // The verdict is set directly, because after an unanswered lookup the worktree must keep
    // exactly what it had.
    failing.safety = WorktreeSafety::openPullRequest;

    TableGitHub github;
    // Only "tracked" gets a pull request; untracked, fork and gone get empty lists, and "failing"
    // gets gh's not-signed-in failure.
    github.answers.insert("tracked", QList{openPullRequestNumbered(7)});
    github.answers.insert("failing", std::unexpected(Failure(TallowmereError::gitHubCLINotAuthenticated("github.com"))));

    // The worktrees' folders do not exist: git tells no marks of gh's.
    const WorktreeCatalog catalog(nullptr, nullptr, GitCommandRunner(std::make_shared<RecordingProcessRunner>(), GitSandbox::gitPath()));
    EXPECT_TRUE(catalog.attachPullRequests({}, github).isEmpty());
    const QList<Worktree> unchanged{main, bare, detached, unlinkedRemote, elsewhere};
    EXPECT_EQ(catalog.attachPullRequests(unchanged, github), unchanged);
    EXPECT_TRUE(github.lookups.isEmpty());

    // The lookups must come in input order, and the result keeps input order, so the rows compare
    // by index.
    const auto result = catalog.attachPullRequests({main, tracked, untracked, fork, gone, failing, elsewhere}, github);
    using Lookup = std::tuple<QString, QString, std::optional<QString>, std::optional<QString>>;
    EXPECT_EQ(github.lookups, (QList<Lookup>{{"tracked", "/work/tracked", "github.com", "o/r"},
                                             {"untracked", "/work/untracked", "github.com", "o/r"},
                                             {"fork", "/work/fork", "github.com", "team/r"},
                                             {"gone", "/work/gone", "github.com", "o/r"},
                                             {"failing", "/work/failing", "github.com", "o/r"}}));
    ASSERT_EQ(result.size(), 7);
    EXPECT_EQ(result[0], main);
    EXPECT_EQ(result[6], elsewhere);

    Worktree expectedTracked = tracked;
    expectedTracked.pullRequest = openPullRequestNumbered(7);
    expectedTracked.safety = WorktreeSafety::openPullRequest;
    // Gaining an open pull request turns the verdict into openPullRequest; untracked and fork had
    // none and get none, so they stay unchanged.
    EXPECT_EQ(result[1], expectedTracked);
    EXPECT_EQ(result[2], untracked);
    EXPECT_EQ(result[3], fork);
    // A pull request that is gone leaves none, and the verdict follows; a lookup gh could not
    // answer tells nothing, and the worktree keeps what it had.
    EXPECT_EQ(result[4].pullRequest, std::nullopt);
    EXPECT_EQ(result[4].safety, WorktreeSafety::remotelyPreserved);
    EXPECT_EQ(result[5], failing);
}

// gh's list of a busy branch name holds as many as it lists, the newest first: the branch's own may
// be among older ones. Where the host cannot be asked for the branch's own alone (no remote the
// branch is pushed to names their owner), that list is not read as the branch's: the worktree keeps
// the pull request it showed, and its verdict.
TEST(CatalogPullRequests, AListCutAtItsLimitLeavesTheWorktreeAsItWas)
{
    const GitRemote origin{"origin", "https://github.com/o/r.git", "https://github.com/o/r.git"};
    // Starts out showing pull request 3 with the verdict that goes with it, which must survive the
    // cut list.
    Worktree busy = linked("patch-1", {origin});
    busy.pullRequest = openPullRequestNumbered(3);
    busy.safety = WorktreeSafetyClassifier::classify(busy);
    Worktree quiet = linked("quiet", {origin});

    QList<PullRequestInfo> newest;
    // Exactly the limit of entries, numbered from 100 upward, newest first, makes a list the
    // catalog has to treat as possibly cut.
    for (int number = 100; number < 100 + GitHubServicing::PullRequestsListedAtMost; ++number)
        newest.append(openPullRequestNumbered(number));
    TableGitHub github;
    github.answers.insert("patch-1", newest);
    github.answers.insert("quiet", newest.mid(1));

    const WorktreeCatalog catalog(nullptr, nullptr, GitCommandRunner(std::make_shared<RecordingProcessRunner>(), GitSandbox::gitPath()));
    // checkPullRequests returns both the updated worktrees and a list of those it could not
    // answer, each with its failure.
    const auto check = catalog.checkPullRequests({busy, quiet}, github);

    const QList<Worktree>& result = check.worktrees;
    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(result[0], busy);
    ASSERT_EQ(check.unanswered.size(), 1);
    EXPECT_EQ(check.unanswered[0].worktreeID, busy.id());
    EXPECT_EQ(check.unanswered[0].failure.description(),
              "gh's list of the pull requests of branches named patch-1 was cut at its limit and may leave out this "
              "branch's own.");
    // One fewer is the whole list.
    EXPECT_EQ(result[1].pullRequest, openPullRequestNumbered(101));
}

// "Check pull requests" asked of a gh that cannot answer: no network, the host's 502, a spent rate
// limit, a token the host refuses (expired or revoked), a gh signed out. The worktree keeps the
// pull request it showed and its verdict, and the check names it with gh's failure; the next
// check gh answers tells again.
struct UnansweredCheckCase {
    // Names the case in test output and test names.
    const char* name;
    // What gh prints when it fails; trimmed, it becomes the command failure's text when no failure
    // is given.
    QByteArray said;
    int exitCode;
    // The failure the check names; absent: gh's refusal of "gh pr list", with its words.
    std::optional<Failure> failure;
};
// googletest uses this to print a case, so failures name the case rather than dumping its bytes.
void PrintTo(const UnansweredCheckCase& value, std::ostream* out)
{
    *out << value.name;
}

const UnansweredCheckCase unansweredChecks[]{
    {"no network", FakeGitHubCLI::unreachableError(), 1, std::nullopt},
    {"the host answers 502", FakeGitHubCLI::badGatewayError(), 1, std::nullopt},
    {"rate limited", FakeGitHubCLI::rateLimitedError(), 1, std::nullopt},
    {"a token the host refuses", FakeGitHubCLI::badCredentialsError(), 1, std::nullopt},
    {"signed out", FakeGitHubCLI::signedOutError(), 4, Failure(TallowmereError::gitHubCLINotAuthenticated("github.com"))},
};

class CatalogPullRequestsUnanswered : public ::testing::TestWithParam<UnansweredCheckCase> {};

TEST_P(CatalogPullRequestsUnanswered, AWorktreeGhCouldNotBeAskedAboutKeepsWhatItShowed)
{
    const UnansweredCheckCase& c = GetParam();
    GitWorktreeFixture fixture;
    const QString feature = StandardizedPath::of(fixture.addWorktree("feature"));
    // Pointing origin's push URL at github.com gives the branch a remote on a host gh is signed in
    // to, so the catalog asks gh about it.
    fixture.sandbox.git(fixture.repository, {"remote", "set-url", "--push", "origin", "https://github.com/octo/project.git"});
    FakeGitHubCLI gh;
    gh.answer("auth-status", {{}, FakeGitHubCLI::signedInStatus("github.com"), 0});
    // The trailing number picks which "pr-list" call gets each answer: the first check finds 7,
    // the second gets the case's failure, the third gets an empty list.
    gh.answer("pr-list", {FakeGitHubCLI::list({FakeGitHubCLI::pullRequestItem(7, "OPEN", true, "feature")}), {}, 0}, 1);
    gh.answer("pr-list", {{}, c.said, c.exitCode}, 2);
    gh.answer("pr-list", {FakeGitHubCLI::list({}), {}, 0}, 3);
    const auto runner = std::make_shared<RecordingProcessRunner>();
    GitHubCLIService github(runner, gh.executablePath());
    const WorktreeCatalog catalog = catalogOverRealInspection(GitCommandRunner(runner, GitSandbox::gitPath()));
    WorktreeCatalog::RefreshOptions options;
    options.includeSizes = false;
    const QList<Worktree> listed = catalog.refresh({fixture.sandbox.path()}, options);
    // The row is found once by its standardized path, and that index is reused below, which relies
    // on each check keeping the rows in their order.
    const auto index = std::ranges::find_if(listed, [&](const Worktree& row) { return row.id() == feature; }) - listed.begin();
    ASSERT_LT(index, listed.size());

    const auto first = catalog.checkPullRequests(listed, github);
    ASSERT_TRUE(first.unanswered.isEmpty());
    ASSERT_TRUE(first.worktrees[index].pullRequest.has_value());
    ASSERT_EQ(first.worktrees[index].pullRequest->number, 7);

    const auto unanswered = catalog.checkPullRequests(first.worktrees, github);
    // The whole list compares equal to the one given: the unanswered worktree keeps pull request 7
    // and its verdict.
    EXPECT_EQ(unanswered.worktrees, first.worktrees);
    ASSERT_EQ(unanswered.unanswered.size(), 1);
    EXPECT_EQ(unanswered.unanswered[0].worktreeID, feature);
    EXPECT_EQ(unanswered.unanswered[0].failure,
              c.failure.value_or(TallowmereError::commandFailed("gh pr list", c.exitCode, QString::fromUtf8(c.said).trimmed())));

    // Answered again, and with none: the pull request is gone.
    const auto answered = catalog.checkPullRequests(unanswered.worktrees, github);
    EXPECT_TRUE(answered.unanswered.isEmpty());
    EXPECT_EQ(answered.worktrees[index].pullRequest, std::nullopt);
}

// rowName turns each case's readable name into the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(CatalogPullRequests, CatalogPullRequestsUnanswered, ::testing::ValuesIn(unansweredChecks),
                         [](const auto& info) { return rowName(info.param.name); });

} // namespace
