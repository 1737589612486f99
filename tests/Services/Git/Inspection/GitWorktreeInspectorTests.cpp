/*
 * Exercises GitWorktreeInspector against real repositories built by GitWorktreeFixture, with every
 * git process it starts routed through a RecordingProcessRunner so tests can check which commands
 * ran, in which folder, in what order and under what timeout. The fixture's inspect helper looks
 * up the listing entry for a path, clears the recording and then inspects, so each recording holds
 * one inspection only. A ManualClock shared by the size scanner and the activity detector decides
 * whether fixture files count as recent; tests move it to the present to make fresh changes count.
 * Free tests check GitPorcelainParser and the operation-marker reading without a worktree. Several
 * tests prove that no filter driver, of the repository or of any submodule, runs during
 * inspection.
 */
#include "Services/FileSystem/DirectorySizeScanner.h"
#include "Services/Git/GitPorcelainParser.h"
#include "Services/Git/Inspection/FileSystemActivityDetector.h"
#include "Services/Git/Inspection/GitWorktreeInspector.h"
#include "Services/Git/Inspection/ReadOnlyGitQueries.h"
#include "Services/Git/Inspection/WorktreeSafetyClassifier.h"
#include "Shared/Foundation/StandardizedPath.h"
#include "Support/DeepFolder.h"
#include "Support/GitWorktreeFixture.h"
#include "Support/RecordingProcessRunner.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
using enum WorktreeSafety;

// Every test gets a fresh repository, runner, clock, scanner and inspector; members initialise in
// declaration order, so the clock exists before the scanner and detector that take it.
class WorktreeInspection : public ::testing::Test {
protected:
    GitWorktreeFixture fixture;
    // Shared with the inspector's GitCommandRunner, so the test reads the same recording the
    // inspector writes to.
    std::shared_ptr<RecordingProcessRunner> runner = std::make_shared<RecordingProcessRunner>();
    // An hour ahead: nothing the fixture made counts as a recent change unless a test says so.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(QDateTime::currentDateTimeUtc().addSecs(3600));
    // The test holds its own handle to the scanner so it can read back sizes the inspector left in
    // its cache.
    std::shared_ptr<DirectorySizeScanner> scanner = std::make_shared<DirectorySizeScanner>(2, 600s, clock);
    // Uses the sandbox's git binary, so recorded commands run against the fixture's repositories.
    GitWorktreeInspector inspector{GitCommandRunner(runner, GitSandbox::gitPath()), scanner,
                                   std::make_shared<FileSystemActivityDetector>(clock)};

    // The entry is looked up before the recording is cleared, so afterwards runner->invocations()
    // lists only what inspect itself ran.
    Worktree inspect(const QString& path, const WorktreeInspectionOptions& options = {})
    {
        const GitWorktreeEntry entry = fixture.entry(path);
        runner->clear();
        return inspector.inspect(entry, fixture.repository, options);
    }
    // Asked through the sandbox, not the recording runner, so it never shows in a recording; a
    // linked worktree's index lives in this folder.
    QString gitDirectory(const QString& worktree) const
    {
        return QString::fromUtf8(fixture.sandbox.git(worktree, {"rev-parse", "--absolute-git-dir"})).trimmed();
    }
};

TEST_F(WorktreeInspection, ListsWorktreesInGitsOrderOrFailsWithTheListingCommand)
{
    const QString linked = fixture.addWorktree("linked");
    // Git lists the main worktree first, then linked ones in its own order.
    const auto entries = inspector.listWorktrees(fixture.repository);
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 2);
    EXPECT_TRUE(entries->at(0).isMain);
    EXPECT_EQ(entries->at(0).path, fixture.repository);
    EXPECT_EQ(entries->at(1).path, linked);
    // The listing is the first recorded command and runs under a 30-second limit.
    EXPECT_EQ(runner->invocations().at(0).timeout, Seconds(30));

    // A folder outside any repository: git exits 128 and the error carries the exact command line
    // and git's own message.
    const QString plain = fixture.sandbox.folder().makeFolder("not-a-repository");
    const auto failed = inspector.listWorktrees(plain);
    ASSERT_FALSE(failed.has_value());
    // as<> yields null for any other error kind, so the assert guards the dereferences below.
    const auto* error = failed.error().as<TallowmereError::CommandFailed>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->command, "git worktree list --porcelain -z");
    EXPECT_EQ(error->exitCode, 128);
    EXPECT_TRUE(error->message.contains("not a git repository")) << error->message.toStdString();
}

TEST_F(WorktreeInspection, PushedLinkedWorktreeInFull)
{
    const QString path = fixture.addTrackingWorktree("pushed");
    const GitWorktreeEntry entry = fixture.entry(path);
    WorktreeInspectionOptions options;
    // Stored in standardized form, which is the form the pinned comparison matches.
    options.pinnedPaths = {StandardizedPath::of(path)};
    const Worktree worktree = inspector.inspect(entry, fixture.repository, options);

    Worktree expected;
    expected.path = path;
    expected.repositoryRoot = fixture.repository;
    expected.gitCommonDir = fixture.repository + "/.git";
    expected.repositoryName = "project";
    expected.branch = "pushed";
    expected.headSHA = fixture.sandbox.revision(path);
    expected.remotes = {{"origin", fixture.remote, fixture.remote}};
    expected.tracking.remoteName = "origin";
    expected.tracking.pushRemoteName = "origin";
    expected.tracking.upstreamBranch = "origin/pushed";
    expected.tracking.headIsRemotelyPreserved = true;
    expected.tracking.defaultBranch = "main";
    expected.tracking.baseRef = "origin/main";
    expected.tracking.uniqueCommitCount = 1;
    // The inspector measured the folder and left the result in the scanner's cache; the expected
    // size is read from there.
    const auto measured = scanner->cachedResult(path);
    ASSERT_TRUE(measured.has_value());
    expected.sizeBytes = measured->totalBytes;
    // Marked estimated even though the folder was walked.
    expected.sizeIsEstimated = true;
    // The newest of the folder and its ".git" file; a linked worktree has no index or HEAD there.
    expected.lastActivity = std::max(QFileInfo(path).lastModified(), QFileInfo(path + "/.git").lastModified()).toUTC();
    expected.source = WorktreeSource::generic;
    expected.isPinned = true;
    expected.safety = remotelyPreserved;
    // If the whole-record comparison fails, the narrower checks below show which part differs.
    EXPECT_EQ(worktree, expected);
    EXPECT_EQ(worktree.lastActivity, expected.lastActivity);
    EXPECT_EQ(worktree.tracking, expected.tracking);
    EXPECT_GT(worktree.sizeBytes, 0);
}

TEST_F(WorktreeInspection, VerdictsOfTheMainStates)
{
    // Written before the table is built, since the row for this worktree only takes its path.
    fixture.addWorktree("untracked");
    fixture.sandbox.writeFile(fixture.worktreePath("untracked"), "new.txt", "new\n");
    // Each row is path, expected verdict and expected source; the add calls run while the array is
    // built, in row order.
    const std::tuple<QString, WorktreeSafety, WorktreeSource> cases[]{
        {fixture.repository, mainWorktree, WorktreeSource::generic},
        {fixture.addTrackingWorktree("ahead", 2), committedButUnpushed, WorktreeSource::generic},
        {fixture.addDetachedWorktree("detached"), cleanMerged, WorktreeSource::generic},
        {fixture.addAgentWorktree("agent"), cleanMerged, WorktreeSource::claude},
        {fixture.worktreePath("untracked"), untrackedChanges, WorktreeSource::generic},
    };
    QMap<QString, Worktree> inspected;
    for (const auto& [path, safety, source] : cases) {
        // Kept in the map so the checks after the loop can look at single records by path.
        const Worktree worktree = inspected[path] = inspect(path);
        EXPECT_EQ(worktree.safety, safety) << path.toStdString();
        EXPECT_EQ(worktree.source, source) << path.toStdString();
        EXPECT_EQ(worktree.gitCommonDir, fixture.repository + "/.git") << path.toStdString();
        EXPECT_EQ(worktree.inspectionError, std::nullopt);
        // With the clock an hour ahead, none of these fresh worktrees counts as active.
        EXPECT_FALSE(worktree.isActive);
    }
    const Worktree& detached = inspected[fixture.worktreePath("detached")];
    EXPECT_TRUE(detached.isDetached);
    EXPECT_EQ(detached.branch, std::nullopt);
    // The detached worktree sits on origin/main's commit, which is why it reads as merged.
    EXPECT_EQ(detached.headSHA, fixture.sandbox.revision(fixture.repository, "origin/main"));
    EXPECT_EQ(inspected[fixture.worktreePath("ahead")].tracking.ahead, 2);
    EXPECT_EQ(inspected[fixture.worktreePath("untracked")].status.untrackedPaths, QStringList{"new.txt"});
}

TEST_F(WorktreeInspection, AStatusThatLeftFoldersUnreadNeedsReview)
{
    // Git cannot open a folder whose path is too long to name; it warns, exits 0 and reports the
    // rest, so the new file down there shows nowhere.
    const QString path = fixture.addTrackingWorktree("deep");
    // A baseline: before the deep folder exists, the same worktree is remotely preserved.
    ASSERT_EQ(inspect(path).safety, remotelyPreserved);
    const DeepFolder deep(path, "unsaved.txt", "work\n");
    ASSERT_TRUE(deep.made());

    const Worktree worktree = inspect(path);
    // The status is flagged incomplete without an inspection error, since git exited 0 and only
    // warned.
    EXPECT_TRUE(worktree.status.isIncomplete);
    EXPECT_EQ(worktree.safety, manualReview);
    EXPECT_EQ(worktree.inspectionError, std::nullopt);
    // A folder git could not read outranks what the rest of the status shows.
    fixture.sandbox.writeFile(path, "new.txt", "new\n");
    EXPECT_EQ(inspect(path).safety, manualReview);
}

TEST(StatusWarnings, OnlyAFolderLeftUnreadMakesTheStatusIncomplete)
{
    // Only warnings that a directory could not be opened mark folders unread; a denied file path,
    // a line-ending note or empty output do not.
    const std::tuple<QString, bool> cases[]{
        {"", false},
        {"warning: could not open directory 'deep/': File name too long", true},
        {"warning: could not open directory 'private/': Permission denied", true},
        {"warning: unable to access '/home/user/.config/git/attributes': Permission denied", false},
        {"warning: CRLF will be replaced by LF in a.txt.", false},
    };
    for (const auto& [standardError, incomplete] : cases)
        EXPECT_EQ(GitPorcelainParser::statusWarnsOfUnreadFolders(standardError), incomplete) << standardError.toStdString();
}

TEST_F(WorktreeInspection, EachQueryRunsOnceInTheWorktreeFolder)
{
    // One commit ahead of its upstream, so the unique-commit and ahead queries have something to
    // count.
    const QString path = fixture.addTrackingWorktree("feature", 1);
    inspect(path);
    const QList<CommandInvocation> invocations = runner->invocations();
    QList<QStringList> arguments;
    for (const CommandInvocation& invocation : invocations) {
        arguments.append(invocation.arguments);
        EXPECT_EQ(invocation.currentDirectory, path);
        // Status, the slowest query, gets 60 seconds; every other query gets 20.
        const bool isStatus = invocation.arguments.first() == "status";
        EXPECT_EQ(invocation.timeout, Seconds(isStatus ? 60 : 20)) << invocation.arguments.join(' ').toStdString();
    }
    // The commit the containment query searches remote refs for.
    const QString head = fixture.sandbox.revision(path);
    // One process answers several queries; without a ".gitmodules" no submodule can be mapped,
    // so the submodule query does not run.
    EXPECT_EQ(arguments, (QList<QStringList>{
                             {"config", "--includes", "--show-scope", "--null", "--name-only", "--get-regexp", "^(filter\\.|core\\.worktree$)"},
                             {"rev-parse", "--git-common-dir", "--absolute-git-dir", "HEAD", "--symbolic-full-name", "HEAD"},
                             {"status", "--porcelain=v2", "-z", "--untracked-files=all", "--ignored=matching"},
                             {"remote", "-v"},
                             {"for-each-ref", "--format=%(refname)%00%(symref)%00%(upstream:short)%00%(upstream:track,nobracket)",
                              "refs/heads/feature", "refs/remotes/origin/HEAD", "refs/remotes/origin/main",
                              "refs/remotes/origin/master", "refs/heads/main", "refs/heads/master"},
                             {"for-each-ref", "--count=1", "--format=%(refname)", "--contains", head, "refs/remotes/"},
                             {"rev-list", "--count", "refs/remotes/origin/main..HEAD"},
                             // Where a push of the branch goes.
                             {"config", "--null", "--get-regexp", "^(remote\\.pushdefault|push\\.default|branch\\..*\\.(pushremote|remote|merge))$"},
                         }));
}

TEST_F(WorktreeInspection, MissingFolderEndsBeforeAnyCommand)
{
    // Its folder is gone, so git marks it prunable.
    const QString prunable = fixture.addPrunableWorktree("gone");
    const Worktree worktree = inspect(prunable);
    EXPECT_EQ(worktree.inspectionError, "The worktree path no longer exists.");
    EXPECT_EQ(worktree.safety, inaccessible);
    EXPECT_TRUE(worktree.isPrunable);
    // Reason and head come straight from the listing entry, as no command ran to find them.
    EXPECT_EQ(worktree.prunableReason, fixture.entry(prunable).prunableReason);
    EXPECT_TRUE(worktree.prunableReason.has_value());
    EXPECT_EQ(worktree.headSHA, fixture.entry(prunable).head);
    EXPECT_TRUE(runner->invocations().isEmpty());

    // A lock does not make a missing worktree active.
    clock->set(QDateTime::currentDateTimeUtc());
    const QString locked = fixture.addLockedWorktree("locked", QStringLiteral("on a removable disk"));
    // Locked but removed, so the lock alone is left to test.
    ASSERT_TRUE(QDir(locked).removeRecursively());
    const Worktree lockedRecord = inspect(locked);
    EXPECT_TRUE(lockedRecord.isLocked);
    EXPECT_FALSE(lockedRecord.isActive);
    EXPECT_EQ(lockedRecord.activityReason, std::nullopt);
    EXPECT_EQ(lockedRecord.safety, inaccessible);
    EXPECT_TRUE(runner->invocations().isEmpty());
}

TEST_F(WorktreeInspection, BareEntryEndsBeforeAnyCommand)
{
    // The bare remote lists as one bare entry.
    const auto entries = inspector.listWorktrees(fixture.remote);
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 1);
    ASSERT_TRUE(entries->first().isBare);
    // The listing was recorded; clearing keeps the check below about inspect alone.
    runner->clear();
    const Worktree worktree = inspector.inspect(entries->first(), fixture.remote, {});
    EXPECT_EQ(worktree.safety, bareRepository);
    EXPECT_EQ(worktree.inspectionError, std::nullopt);
    // Named after the bare folder itself, suffix included.
    EXPECT_EQ(worktree.repositoryName, "remote.git");
    EXPECT_TRUE(runner->invocations().isEmpty());
}

TEST_F(WorktreeInspection, FailedStatusEndsWithItsErrorAndKeepsEarlierFacts)
{
    const QString path = fixture.addTrackingWorktree("broken");
    // A damaged index: the Git directory is still found, the status cannot be read.
    QFile index(gitDirectory(path) + "/index");
    ASSERT_TRUE(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
    index.write("not an index");
    index.close();

    // Both ignored modes fail the same way; only the --ignored value in the reported command
    // changes.
    for (const bool ignored : {true, false}) {
        WorktreeInspectionOptions options;
        options.includeIgnoredEntries = ignored;
        const Worktree worktree = inspect(path, options);
        const QString command = QStringLiteral("git status --porcelain=v2 -z --untracked-files=all --ignored=") +
                                (ignored ? "matching" : "no");
        ASSERT_TRUE(worktree.inspectionError.has_value());
        // The message starts with the full command and exit code, then carries git's text, which
        // names the index.
        EXPECT_TRUE(worktree.inspectionError->startsWith(command + " failed with exit code 128. "))
            << worktree.inspectionError->toStdString();
        EXPECT_TRUE(worktree.inspectionError->contains("index")) << worktree.inspectionError->toStdString();
        EXPECT_EQ(worktree.safety, inaccessible);
        // Facts found before the status survive; everything the status or later steps would fill
        // stays at its default.
        EXPECT_EQ(worktree.gitCommonDir, fixture.repository + "/.git");
        EXPECT_EQ(worktree.headSHA, fixture.entry(path).head);
        EXPECT_EQ(worktree.status, GitStatusSummary{});
        EXPECT_TRUE(worktree.remotes.isEmpty());
        EXPECT_EQ(worktree.tracking, RemoteTrackingState{});
        EXPECT_EQ(worktree.sizeBytes, 0);
        // The drivers query, git's listing of the index this reader cannot take (for its
        // submodules), the Git directories and the status.
        EXPECT_EQ(runner->argumentLists().size(), 4);
        // The second command is git's own listing of the index, run because this index could not
        // be read directly.
        EXPECT_EQ(runner->argumentLists().at(1), (QStringList{"ls-files", "-z", "--stage", "-v"}));
    }
}

TEST(UnfinishedOperation, MarkerPrecedence)
{
    using enum GitOperationInProgress;
    // Read from the table: rebase outranks merge, merge outranks cherry-pick, cherry-pick and
    // revert outrank bisect, and ORIG_HEAD or FETCH_HEAD alone mark nothing.
    const std::pair<QStringList, std::optional<GitOperationInProgress>> cases[]{
        {{}, std::nullopt},
        {{"ORIG_HEAD", "FETCH_HEAD"}, std::nullopt},
        {{"rebase-merge/"}, rebase},
        {{"rebase-apply/"}, rebase},
        {{"MERGE_HEAD", "rebase-merge/"}, rebase},
        {{"MERGE_HEAD", "CHERRY_PICK_HEAD"}, merge},
        {{"CHERRY_PICK_HEAD", "BISECT_LOG"}, cherryPick},
        {{"REVERT_HEAD", "BISECT_LOG"}, revert},
        {{"BISECT_LOG"}, bisect},
        {{"MERGE_HEAD/"}, merge}, // a folder marks as well as a file
    };
    for (const auto& [markers, expected] : cases) {
        // A fresh folder for each case, so markers of one case never leak into the next.
        TemporaryFolder gitDirectory;
        for (const QString& marker : markers) {
            // A trailing slash in a marker means a folder is made instead of a file.
            if (marker.endsWith('/'))
                gitDirectory.makeFolder(marker);
            else
                gitDirectory.write(marker, "x\n");
        }
        EXPECT_EQ(GitWorktreeInspector::operationInProgress(gitDirectory.path()), expected)
            << markers.join(' ').toStdString();
    }
}

TEST_F(WorktreeInspection, UnfinishedOperationsShowOnlyInTheirOwnWorktree)
{
    using enum GitOperationInProgress;
    for (const GitOperationInProgress operation : {merge, rebase, cherryPick, revert, bisect}) {
        // Each worktree is named after the operation's raw text, so the loop never repeats a name.
        const QString path = fixture.addWorktree(toRaw(operation));
        fixture.startOperation(path, operation);
        const Worktree worktree = inspect(path);
        EXPECT_EQ(worktree.operationInProgress, operation) << toRaw(operation).toStdString();
        // A conflict outranks the operation itself.
        EXPECT_EQ(worktree.safety, operation == bisect ? mergeOrRebaseInProgress : unresolvedConflicts)
            << toRaw(operation).toStdString();
    }
    // Markers live in each worktree's own Git directory, so the main worktree shows none.
    EXPECT_EQ(inspect(fixture.repository).operationInProgress, std::nullopt);
}

TEST_F(WorktreeInspection, LockTextReplacesActivityText)
{
    const QString reasoned = fixture.addLockedWorktree("reasoned", QStringLiteral("on a removable disk"));
    const QString plain = fixture.addLockedWorktree("plain");
    const QString unlocked = fixture.addWorktree("unlocked");

    // No recent change: the lock alone makes the worktree active.
    Worktree worktree = inspect(plain);
    EXPECT_TRUE(worktree.isActive);
    EXPECT_EQ(worktree.activityReason, "Git has this worktree locked.");
    EXPECT_TRUE(worktree.lastActivity.has_value());
    EXPECT_EQ(worktree.safety, activeOrLocked);

    // Recent changes: the lock's own reason still wins over the change text.
    clock->set(QDateTime::currentDateTimeUtc());
    worktree = inspect(reasoned);
    EXPECT_TRUE(worktree.isActive);
    EXPECT_EQ(worktree.activityReason, "on a removable disk");
    EXPECT_EQ(worktree.safety, activeOrLocked);

    worktree = inspect(unlocked);
    EXPECT_TRUE(worktree.isActive);
    // No lock at all: the recent change alone makes the worktree active, with text built from the
    // change time.
    EXPECT_EQ(worktree.activityReason, "Files changed about 1 minute ago.");
    EXPECT_EQ(worktree.safety, activeOrLocked);
}

TEST_F(WorktreeInspection, IgnoredEntriesOnlyWhenAskedFor)
{
    const QString path = fixture.addTrackingWorktree("secrets");
    // Each file is written so git reports it ignored.
    fixture.writeIgnored(path, ".env", 100);
    fixture.writeIgnored(path, "build/out.o", 100);

    Worktree worktree = inspect(path);
    ASSERT_EQ(worktree.ignoredEntries.size(), 2);
    EXPECT_EQ(worktree.ignoredEntries[0].name, ".env");
    EXPECT_EQ(worktree.ignoredEntries[0].classification, IgnoredEntryClass::sensitive);
    EXPECT_EQ(worktree.ignoredEntries[1].name, "build"); // rebuildable, never measured here
    EXPECT_EQ(worktree.ignoredEntries[1].sizeBytes, 0);
    // Git reports the ignored folder with a trailing slash and the file on its own.
    EXPECT_EQ(worktree.status.ignoredPaths, (QStringList{".env", "build/"}));
    // A sensitive ignored file decides the verdict, though the branch is pushed.
    EXPECT_EQ(worktree.safety, sensitiveIgnoredFiles);

    WorktreeInspectionOptions options;
    options.includeIgnoredEntries = false;
    // Without ignored entries the status asks git for none, and the verdict falls back to remotely
    // preserved, proving the sensitive file was the only reason.
    worktree = inspect(path, options);
    EXPECT_TRUE(worktree.ignoredEntries.isEmpty());
    EXPECT_TRUE(worktree.status.ignoredPaths.isEmpty());
    EXPECT_TRUE(runner->argumentLists().contains(
        QStringList{"status", "--porcelain=v2", "-z", "--untracked-files=all", "--ignored=no"}));
    EXPECT_EQ(worktree.safety, remotelyPreserved);
}

// Git reports ignored files inside a tracked folder one by one; together they are what the folder
// holds, and that is what the large-data rule weighs.
TEST_F(WorktreeInspection, LargeIgnoredDataSpreadOverFilesOfATrackedFolderNeedsReview)
{
    const QString path = fixture.addWorktree("datasets");
    fixture.sandbox.commitFile(path, "sets/README", "Data sets are downloaded here.\n", "describe the data");
    fixture.push(path);
    // An exclude file in the common Git directory applies to every worktree of the repository.
    fixture.sandbox.writeFile(fixture.repository, ".git/info/exclude", "*.bin\n");
    // Sizes count the blocks a file takes: reserved, not written, so the test stays quick.
    constexpr qint64 eachFile = WorktreeSafetyClassifier::largeUnknownIgnoredEntryBytes / 2 + 1024 * 1024;
    for (const QString name : {"sets/a.bin", "sets/b.bin"}) {
        QFile file(path + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // posix_fallocate returns 0 on success, not -1 with errno.
        ASSERT_EQ(::posix_fallocate(file.handle(), 0, eachFile), 0);
    }

    const Worktree worktree = inspect(path);
    ASSERT_EQ(worktree.ignoredEntries.size(), 2);
    for (const IgnoredEntry& entry : worktree.ignoredEntries) {
        EXPECT_EQ(entry.classification, IgnoredEntryClass::unknown);
        // Each entry alone stays under the limit, so only the sum can trigger the review.
        EXPECT_GE(entry.sizeBytes, eachFile);
        EXPECT_LT(entry.sizeBytes, WorktreeSafetyClassifier::largeUnknownIgnoredEntryBytes);
    }
    EXPECT_EQ(worktree.safety, manualReview);
}

TEST_F(WorktreeInspection, SizeWithoutMeasuringTakesOnlyACachedSize)
{
    const QString path = fixture.addWorktree("sized");
    WorktreeInspectionOptions options;
    // With measuring off, only a size already in the scanner's cache may be used.
    options.includeSize = false;
    Worktree worktree = inspect(path, options);
    EXPECT_EQ(worktree.sizeBytes, 0);
    EXPECT_TRUE(worktree.sizeIsEstimated);
    // Nothing cached after the inspection proves the folder was never walked.
    EXPECT_EQ(scanner->cachedResult(path), std::nullopt); // nothing was walked

    // Measuring directly fills the cache the next inspection reads from.
    const auto measured = scanner->size(path, false);
    ASSERT_TRUE(measured.has_value());
    worktree = inspect(path, options);
    // The cached total is taken as is and still marked estimated.
    EXPECT_EQ(worktree.sizeBytes, measured->totalBytes);
    EXPECT_TRUE(worktree.sizeIsEstimated);
}

TEST_F(WorktreeInspection, PinnedPathsAreComparedAsStored)
{
    const QString path = fixture.addWorktree("pinned");
    // Name of the folder holding the worktree, used to spell the same place in other ways.
    const QString folder = QFileInfo(path).dir().dirName();
    // Only the standardized form matches; "." and ".." spellings of the same folder and a longer
    // path sharing its prefix do not, so the comparison neither normalises nor matches by prefix.
    const std::pair<QString, bool> cases[]{
        {StandardizedPath::of(path), true},
        {fixture.sandbox.path() + "/./" + folder + "/pinned", false},
        {fixture.sandbox.path() + "/" + folder + "/../" + folder + "/pinned", false},
        {path + "-other", false},
    };
    for (const auto& [pinned, expected] : cases) {
        WorktreeInspectionOptions options;
        // Size is skipped; only pinning is under test.
        options.includeSize = false;
        options.pinnedPaths = {pinned};
        EXPECT_EQ(inspect(path, options).isPinned, expected) << pinned.toStdString();
    }
}

TEST_F(WorktreeInspection, SubmoduleAwayFromItsRecordedCommit)
{
    const QString path = fixture.addTrackingWorktree("with-lib");
    // Adding a submodule populates it inside the worktree.
    const QString library = fixture.addSubmodule(path);
    fixture.push(path);
    Worktree worktree = inspect(path);
    EXPECT_FALSE(worktree.submodulesDirty);
    // Git does not remove a worktree with a populated submodule unless forced.
    EXPECT_TRUE(worktree.submodulesInitialized);
    // Clean but populated, the submodule still asks for review.
    EXPECT_EQ(worktree.safety, manualReview);

    // Moves the submodule off the commit the worktree records, which the test expects to read as
    // dirty.
    fixture.moveSubmodule(library);
    worktree = inspect(path);
    EXPECT_TRUE(worktree.submodulesDirty);
    EXPECT_EQ(worktree.safety, submoduleRequiresReview);
}

TEST_F(WorktreeInspection, NeverStartsAFilterDriverOfTheRepository)
{
    const QString path = fixture.addWorktree("filtered");
    fixture.sandbox.commitFile(path, "data.txt", "unchanged\n");
    const QString mark = fixture.sandbox.filePath("filter-ran");
    // Attributes in the common info folder send every .txt file through the probe filter.
    fixture.sandbox.writeFile(fixture.repository, ".git/info/attributes", "*.txt filter=probe\n");
    // The clean filter appends to the mark file and then passes the content through unchanged, so
    // running it leaves a trace without altering any result.
    fixture.sandbox.git(fixture.repository,
                        {"config", "filter.probe.clean", QStringLiteral("sh -c 'echo ran >> \"%1\"; exec cat'").arg(mark)});
    QFile data(path + "/data.txt");
    ASSERT_TRUE(data.open(QIODevice::ReadWrite));
    // Back-dated time stamps no longer match the index, which makes git read the file through its
    // filter.
    ASSERT_TRUE(data.setFileTime(QDateTime::currentDateTimeUtc().addDays(-3), QFileDevice::FileModificationTime));

    for (const bool ignored : {true, false}) {
        WorktreeInspectionOptions options;
        options.includeIgnoredEntries = ignored;
        const Worktree worktree = inspect(path, options);
        EXPECT_EQ(worktree.inspectionError, std::nullopt);
        // The content did not change, so no path is reported, whichever ignored mode is used.
        EXPECT_TRUE(worktree.status.changedPaths.isEmpty());
        // No mark file means the filter never ran.
        EXPECT_FALSE(QFileInfo::exists(mark));
    }
}

TEST_F(WorktreeInspection, SubmoduleQueryRunsWhereverGitCanMapASubmodule)
{
    // Checks the recording of the last inspection for the recursive submodule query.
    const auto askedSubmodules = [&] {
        return runner->argumentLists().contains(QStringList{"submodule", "status", "--recursive"});
    };
    const QString plain = fixture.addWorktree("plain");
    EXPECT_FALSE(inspect(plain).submodulesDirty);
    // Without a .gitmodules anywhere the query is not run.
    EXPECT_FALSE(askedSubmodules());

    // ".gitmodules" deleted from the folder, then also from the index: git still reads it from
    // the index, then from HEAD.
    const QString path = fixture.addTrackingWorktree("with-lib");
    const QString library = fixture.addSubmodule(path);
    // Gone from the folder but still in the index and HEAD: the query still runs.
    ASSERT_TRUE(QFile::remove(path + "/.gitmodules"));
    EXPECT_FALSE(inspect(path).submodulesDirty);
    EXPECT_TRUE(askedSubmodules());
    // Gone from the index too; HEAD still holds it.
    fixture.sandbox.git(path, {"rm", "--quiet", "--cached", ".gitmodules"});
    EXPECT_FALSE(inspect(path).submodulesDirty);
    EXPECT_TRUE(askedSubmodules());

    // Left out of a sparse checkout: not in the folder and nowhere in the status.
    fixture.sandbox.git(path, {"reset", "--quiet", "--", ".gitmodules"});
    fixture.sandbox.git(path, {"checkout", "--quiet", "--", ".gitmodules"});
    fixture.sandbox.git(path, {"sparse-checkout", "set", "--no-cone", "/*", "!/.gitmodules"});
    ASSERT_FALSE(QFileInfo::exists(path + "/.gitmodules"));
    EXPECT_FALSE(inspect(path).submodulesDirty);
    EXPECT_TRUE(askedSubmodules());

    // With the query still running, a moved submodule is caught even in the sparse worktree.
    fixture.moveSubmodule(library);
    const Worktree worktree = inspect(path);
    EXPECT_TRUE(askedSubmodules());
    EXPECT_TRUE(worktree.submodulesDirty);
    EXPECT_EQ(worktree.safety, submoduleRequiresReview);
}

TEST(SubmoduleMentions, StatusRecords)
{
    // Filler for the two object-name fields each ordinary record carries, followed by a space.
    const QString ids = "0123456789012345678901234567890123456789 0123456789012345678901234567890123456789 ";
    // NUL-terminated fields, as `git status --porcelain=v2 -z` prints them.
    const auto records = [](const QStringList& fields) { return (fields.join(QChar(0)) + QChar(0)).toUtf8(); };
    // Read from the table: a record counts when it carries a submodule flag (S in the fourth
    // field) or names the top-level .gitmodules; a nested .gitmodules, untracked or ignored names,
    // or a rename's origin path do not.
    const std::pair<QStringList, bool> cases[]{
        {{}, false},
        {{"? .gitmodules-not", "! build/"}, false},
        {{"1 .M N... 100644 100644 100644 " + ids + "file.txt"}, false},
        {{"1 .M SC.. 160000 160000 160000 " + ids + "lib"}, true},
        {{"1 .D N... 100644 100644 000000 " + ids + ".gitmodules"}, true},
        {{"1 D. N... 100644 000000 000000 " + ids + "sub/.gitmodules"}, false},
        {{"2 R. N... 100644 100644 100644 " + ids + "R100 moved", ".gitmodules"}, true},
        // The path a rename started from is not a record of its own.
        {{"2 R. N... 100644 100644 100644 " + ids + "R100 new", "1 .M SC.. x"}, false},
        {{"u UU S... 160000 160000 160000 160000 " + ids + "0123456789012345678901234567890123456789 lib"}, true},
    };
    for (const auto& [fields, expected] : cases)
        EXPECT_EQ(GitPorcelainParser::statusMentionsSubmodules(records(fields)), expected) << fields.join('|').toStdString();
}

TEST_F(WorktreeInspection, EntryWithoutHeadAsksGit)
{
    const QString path = fixture.addWorktree("asks");
    GitWorktreeEntry entry = fixture.entry(path);
    // Without a head in the entry, the inspector must ask git for it.
    entry.head.reset();
    runner->clear();
    EXPECT_EQ(inspector.inspect(entry, fixture.repository, {}).headSHA, fixture.sandbox.revision(path));
    EXPECT_TRUE(runner->argumentLists().contains(
        QStringList{"rev-parse", "--git-common-dir", "--absolute-git-dir", "HEAD", "--symbolic-full-name", "HEAD"}));

    // An unborn branch has no HEAD to find: tracking falls back to the local base.
    fixture.sandbox.git(path, {"switch", "--quiet", "--orphan", "unborn"});
    entry = fixture.entry(path);
    entry.head.reset();
    runner->clear();
    const Worktree unborn = inspector.inspect(entry, fixture.repository, {});
    // The merged query fails without a HEAD commit; the separate ones answer what they can.
    EXPECT_TRUE(runner->argumentLists().contains(QStringList{"rev-parse", "HEAD"}));
    EXPECT_EQ(unborn.gitCommonDir, fixture.repository + "/.git");
    EXPECT_EQ(unborn.headSHA, std::nullopt);
    // With no HEAD to trace, the base falls back to the local main branch.
    EXPECT_EQ(unborn.tracking.baseRef, "main");
    EXPECT_EQ(unborn.inspectionError, std::nullopt);
}

// A file marked skip-worktree or assume-unchanged is never compared by git status: its edit shows
// nowhere, and git removes it with the worktree.
TEST_F(WorktreeInspection, ChangesThatIndexMarksHideFromGitStatusNeverReadSafe)
{
    // Nanosecond modification time of the path itself, not of a link's target.
    const auto exactTime = [](const QString& file) {
        struct stat status {};
        EXPECT_EQ(::lstat(file.toUtf8().constData(), &status), 0) << file.toStdString();
        return status.st_mtim;
    };
    // Sets access and modification time to the same value, on the link itself when the path is
    // one.
    const auto setTime = [](const QString& file, timespec time) {
        const timespec times[2] = {time, time};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.toUtf8().constData(), times, AT_SYMLINK_NOFOLLOW), 0) << file.toStdString();
    };
    // A case's name, what it does to a fresh worktree, the verdict it should get and the paths its
    // marks should hide.
    struct Case {
        const char* name;
        std::function<void(const QString& worktree)> arrange;
        WorktreeSafety safety;
        QStringList hidden;
    };
    const QList<Case> cases = {
        {"assume-unchanged, edited",
         [&](const QString& w) {
             fixture.sandbox.git(w, {"update-index", "--assume-unchanged", "--", "settings.conf"});
             fixture.sandbox.writeFile(w, "settings.conf", "port=9090, mine\n");
         },
         manualReview, {"settings.conf"}},
        {"skip-worktree, edited, beside a visible change",
         [&](const QString& w) {
             fixture.sandbox.git(w, {"update-index", "--skip-worktree", "--", "settings.conf"});
             fixture.sandbox.writeFile(w, "settings.conf", "port=9090, mine\n");
             fixture.sandbox.writeFile(w, "tool.sh", "#!/bin/sh\necho changed\n");
         },
         dirtyTrackedChanges, {"settings.conf"}},
        {"skip-worktree, the same size, other bytes",
         [&](const QString& w) {
             fixture.sandbox.git(w, {"update-index", "--skip-worktree", "--", "settings.conf"});
             fixture.sandbox.writeFile(w, "settings.conf", "port=9191\n");
         },
         manualReview, {"settings.conf"}},
        {"skip-worktree, rewritten with the same bytes",
         [&](const QString& w) {
             fixture.sandbox.git(w, {"update-index", "--skip-worktree", "--", "settings.conf"});
             fixture.sandbox.writeFile(w, "settings.conf", "port=8080\n");
             // Same bytes as committed and an old time stamp: the content still matches, so
             // nothing is hidden.
             setTime(w + "/settings.conf", {1000000000, 0});
         },
         cleanMerged, {}},
        {"assume-unchanged, deleted",
         [&](const QString& w) {
             fixture.sandbox.git(w, {"update-index", "--assume-unchanged", "--", "settings.conf"});
             // Deleted rather than edited; the test expects no hidden change and a merged verdict.
             ASSERT_TRUE(QFile::remove(w + "/settings.conf"));
         },
         cleanMerged, {}},
        {"a link marked and pointed elsewhere",
         [&](const QString& w) {
             fixture.sandbox.git(w, {"update-index", "--assume-unchanged", "--", "current"});
             ASSERT_TRUE(QFile::remove(w + "/current"));
             // The link now points at tool.sh instead of settings.conf.
             ASSERT_TRUE(QFile::link("tool.sh", w + "/current"));
         },
         manualReview, {"current"}},
        // Recorded in the instant the index was written: its size and time cannot vouch for it.
        {"assume-unchanged, edited within the instant the index recorded",
         [&](const QString& w) {
             // Captured before the mark is set, then given both to the edited file and to the
             // index below.
             const timespec recorded = exactTime(w + "/settings.conf");
             fixture.sandbox.git(w, {"update-index", "--assume-unchanged", "--", "settings.conf"});
             fixture.sandbox.writeFile(w, "settings.conf", "port=9191\n");
             setTime(w + "/settings.conf", recorded);
             setTime(gitDirectory(w) + "/index", recorded);
         },
         manualReview, {"settings.conf"}},
        // An index this reader does not take whole: git lists the marks.
        {"skip-worktree, edited, in a split index",
         [&](const QString& w) {
             // With the index split, git's own listing supplies the marks.
             fixture.sandbox.git(w, {"update-index", "--split-index"});
             fixture.sandbox.git(w, {"update-index", "--skip-worktree", "--", "settings.conf"});
             fixture.sandbox.writeFile(w, "settings.conf", "port=9090, mine\n");
         },
         manualReview, {"settings.conf"}},
        // What a sparse checkout leaves out is not in the folder, and no change.
        {"left out of a sparse checkout",
         [&](const QString& w) {
             // The deep folder and settings.conf are left out, so neither is in the folder.
             fixture.sandbox.git(w, {"sparse-checkout", "set", "--no-cone", "/*", "!/deep/", "!/settings.conf"});
             ASSERT_FALSE(QFileInfo::exists(w + "/settings.conf"));
             ASSERT_FALSE(QFileInfo::exists(w + "/deep"));
         },
         cleanMerged, {}},
    };
    const QString& main = fixture.repository;
    // The main worktree commits and pushes these files, so every new worktree starts merged.
    fixture.sandbox.writeFile(main, "settings.conf", "port=8080\n");
    fixture.sandbox.writeFile(main, "tool.sh", "#!/bin/sh\n");
    fixture.sandbox.writeFile(main, "deep/er/file.txt", "deep\n");
    // A tracked link to settings.conf, which one case points elsewhere.
    ASSERT_TRUE(QFile::link("settings.conf", main + "/current"));
    fixture.sandbox.git(main, {"add", "--all"});
    fixture.sandbox.git(main, {"commit", "--quiet", "-m", "local settings"});
    fixture.sandbox.git(main, {"push", "--quiet", "origin", "main"});
    for (const Case& c : cases) {
        // The name comes from the case text: "assume-unchanged, edited" becomes
        // "assume-unchanged-edited", the path used after the loop.
        const QString path = fixture.addWorktree(QString(c.name).replace(' ', '-').remove(','));
        // Each worktree must read merged before its case changes anything.
        ASSERT_EQ(inspect(path).safety, cleanMerged) << c.name;

        c.arrange(path);
        const Worktree alone = inspect(path);
        EXPECT_EQ(alone.inspectionError, std::nullopt) << c.name;
        EXPECT_EQ(alone.safety, c.safety) << c.name;
        EXPECT_EQ(alone.status.hiddenChangedPaths, c.hidden) << c.name;
        // The catalog's way, with what the worktrees share asked once, finds the same.
        const auto entries = fixture.entries();
        const auto shared = inspector.shareRepository(entries);
        EXPECT_EQ(inspector.inspectInRepository(fixture.entry(path), fixture.repository, {}, shared.get()).status.hiddenChangedPaths,
                  c.hidden)
            << c.name;
    }

    // With the marks cleared, git status itself shows the change.
    const QString path = fixture.worktreePath("assume-unchanged-edited");
    // Clearing the mark lets the ordinary status report the edit.
    fixture.sandbox.git(path, {"update-index", "--no-assume-unchanged", "--", "settings.conf"});
    const Worktree cleared = inspect(path);
    EXPECT_EQ(cleared.safety, dirtyTrackedChanges);
    EXPECT_EQ(cleared.status.changedPaths, QStringList{"settings.conf"});
    EXPECT_TRUE(cleared.status.hiddenChangedPaths.isEmpty());
    // Name derived from "skip-worktree, the same size, other bytes" in the same way.
    const QString skipped = fixture.worktreePath("skip-worktree-the-same-size-other-bytes");
    fixture.sandbox.git(skipped, {"update-index", "--no-skip-worktree", "--", "settings.conf"});
    EXPECT_EQ(inspect(skipped).status.changedPaths, QStringList{"settings.conf"});
}

// Git status starts git again in each populated submodule, which reads that repository's own
// configuration: a filter driver defined there must not run either, at any depth.
TEST_F(WorktreeInspection, NeverStartsAFilterDriverOfASubmodule)
{
    const QString mark = fixture.sandbox.filePath("submodule-filter-ran");
    // Lets git clone submodules from local paths.
    const QStringList allowFiles{"-c", "protocol.file.allow=always"};
    // Each repository commits attributes that send .txt files through the probe filter.
    const auto filtered = [&](const QString& name) {
        const QString repository = fixture.sandbox.makeRepository(name);
        fixture.sandbox.commitFile(repository, ".gitattributes", "*.txt filter=probe\n");
        fixture.sandbox.commitFile(repository, "data.txt", "unchanged\n");
        return repository;
    };
    const QString inner = filtered("inner");
    const QString outer = filtered("outer");
    // The inner repository becomes a nested submodule of the outer one.
    fixture.sandbox.git(outer, allowFiles + QStringList{"submodule", "add", "--quiet", "--", inner, "nested"});
    fixture.sandbox.git(outer, {"commit", "--quiet", "-m", "nested"});
    const QString path = fixture.addWorktree("with-filtered-library");
    fixture.sandbox.git(path, allowFiles + QStringList{"submodule", "add", "--quiet", "--", outer, "lib"});
    // Populates both levels inside the worktree.
    fixture.sandbox.git(path, allowFiles + QStringList{"submodule", "update", "--quiet", "--init", "--recursive"});
    fixture.sandbox.git(path, {"commit", "--quiet", "-m", "library"});
    for (const QString& submodule : {path + "/lib", path + "/lib/nested"}) {
        // The driver is defined in each submodule repository's own configuration.
        fixture.sandbox.git(submodule, {"config", "filter.probe.clean", QStringLiteral("sh -c 'echo ran >> \"%1\"; exec cat'").arg(mark)});
        // Time stamps that no longer match the index make git read the file through its filter.
        QFile data(submodule + "/data.txt");
        ASSERT_TRUE(data.open(QIODevice::ReadWrite));
        ASSERT_TRUE(data.setFileTime(QDateTime::currentDateTimeUtc().addDays(-3), QFileDevice::FileModificationTime));
    }

    const Worktree alone = inspect(path);
    EXPECT_EQ(alone.inspectionError, std::nullopt);
    EXPECT_FALSE(alone.submodulesDirty);
    const auto shared = inspector.shareRepository(fixture.entries());
    // The shared-repository path must get through the same submodules without error.
    EXPECT_EQ(inspector.inspectInRepository(fixture.entry(path), fixture.repository, {}, shared.get()).inspectionError,
              std::nullopt);
    // The cleanup's own read-only status runs (its fingerprint, its last look before the removal).
    const auto status = ReadOnlyGitQueries::runner(GitCommandRunner(runner, GitSandbox::gitPath()), path)
                            .runChecked({"status", "--porcelain=v2", "-z", "--untracked-files=all", "--ignored=matching"}, path, 20s);
    ASSERT_TRUE(status.has_value()) << status.error().description().toStdString();
    // No mark after all three status runs: no filter ran at either depth.
    EXPECT_FALSE(QFileInfo::exists(mark));

    // The same status without the drivers switched off would have run them.
    fixture.sandbox.git(path, {"status", "--porcelain=v2"});
    EXPECT_TRUE(QFileInfo::exists(mark));
}

} // namespace
