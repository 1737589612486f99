/*
 * Tests how CleanupCoordinator::preflight decides whether a worktree may be cleaned up, using real
 * git in a fixture repository. Every git call made by the inspector and the coordinator goes
 * through a RecordingProcessRunner, so a test can check each command's arguments, directory,
 * timeout and environment. Each test first reviews a worktree with the inspector. It then changes
 * the repository or the reviewed record, calls preflight, and compares the resulting report. A
 * parameterized suite checks that each blocker, on its own, yields exactly its own failure text.
 * Further tests cover which blocker wins, passed reports and their warnings, how the fingerprint
 * is built, and the ActiveRepositories claim set.
 */
#include "Services/Cleanup/Run/CleanupCoordinator.h"
#include "Services/FileSystem/DirectorySizeScanner.h"
#include "Services/Git/Inspection/FileSystemActivityDetector.h"
#include "Services/Git/Inspection/GitWorktreeInspector.h"
#include "Support/FakeProgram.h"
#include "Support/GitWorktreeFixture.h"
#include "Support/RecordingGitHubService.h"
#include "Support/RecordingProcessRunner.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/TemporaryFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;

// A coordinator over the real git of a fixture repository. Its inspector's clock stands an hour
// ahead, so nothing the fixture just made counts as recent activity unless a test says so.
class PreflightTest {
public:
    // The default ManualClock is not stored until the mem-initializer runs, but scanner and
    // inspector still get it: members are built in declaration order, and clock is declared before
    // them. A test that passes SystemClock::shared() instead sees the files the fixture just wrote
    // as recent.
    explicit PreflightTest(std::shared_ptr<Clock> clock = std::make_shared<ManualClock>(
                               QDateTime::currentDateTimeUtc().addSecs(3600)))
        : clock(std::move(clock))
    {
    }

    // Owns the sandbox repository, its remote and the worktrees the tests add.
    GitWorktreeFixture fixture;
    // Shared by the inspector's and the coordinator's GitCommandRunner, so inspection commands and
    // preflight commands land in one recorded list.
    std::shared_ptr<RecordingProcessRunner> runner = std::make_shared<RecordingProcessRunner>();
    std::shared_ptr<Clock> clock;
    std::shared_ptr<DirectorySizeScanner> scanner = std::make_shared<DirectorySizeScanner>(2, 600s, clock);
    // The activity detector shares the same clock, so "recent" is measured against the clock the
    // test chose.
    std::shared_ptr<GitWorktreeInspector> inspector = std::make_shared<GitWorktreeInspector>(
        GitCommandRunner(runner, GitSandbox::gitPath()), scanner, std::make_shared<FileSystemActivityDetector>(clock));
    // A GitHub double that records each default-branch question and returns whatever
    // setDefaultBranch gave it.
    std::shared_ptr<RecordingGitHubService> github = std::make_shared<RecordingGitHubService>();
    // makeSeparate gives this coordinator its own claim set rather than the process-wide one that
    // coordinators built without a set share.
    CleanupCoordinator coordinator{GitCommandRunner(runner, GitSandbox::gitPath()), github, nullptr, nullptr, inspector,
                                   ActiveRepositories::makeSeparate()};

    // The worktree as a review saw it: inspected in full, as the application's catalog does.
    Worktree reviewed(const QString& path) const { return inspector->inspect(fixture.entry(path), fixture.repository, {}); }

    // Clearing first means invocations() afterwards holds only this preflight's commands. The
    // pinned test reads an empty list as proof that no git ran.
    CleanupPreflightReport preflight(const Worktree& worktree, bool requiresRemote)
    {
        runner->clear();
        return coordinator.preflight(worktree, requiresRemote);
    }

    // Runs git through the sandbox, not the recording runner, so setup commands never appear in
    // invocations(). A nonzero exit fails the test unless expectedExit says otherwise.
    void git(const QString& directory, const QStringList& arguments, int expectedExit = 0) const
    {
        fixture.sandbox.git(directory, arguments, expectedExit);
    }
};

// The + binds before ?:, so this yields either "passed" or, for two failures, "failed: A | B". It
// serves as the gtest failure message.
std::string describe(const CleanupPreflightReport& report)
{
    return (report.passed ? QStringLiteral("passed") : QStringLiteral("failed: ") + report.failures.join(" | ")).toStdString();
}

// ---- Every blocker on its own ----

struct Blocker {
    // Printed by PrintTo and used as the generated test name, so it may hold only letters, digits
    // and underscores.
    const char* name;
    // Makes the state and returns the worktree handed to the preflight and whether it must push.
    std::function<std::pair<Worktree, bool>(PreflightTest&)> setUp;
    // The one failure text; empty when the test computes it.
    QString expected;
};

// Found by argument-dependent lookup, so gtest prints a failing parameter by name instead of as
// raw bytes.
void PrintTo(const Blocker& value, std::ostream* out)
{
    *out << value.name;
}

// Adds a linked worktree on a new branch "feature" and reviews it. requiresRemote is passed
// through untouched as the second element.
std::pair<Worktree, bool> linked(PreflightTest& t, bool requiresRemote = false)
{
    return {t.reviewed(t.fixture.addWorktree("feature")), requiresRemote};
}

// Leaves `operation` unfinished and, when git stopped on a conflict, resolves the conflict so that
// only the operation itself is left.
std::pair<Worktree, bool> unfinished(PreflightTest& t, GitOperationInProgress operation)
{
    const QString path = t.fixture.addWorktree("feature");
    t.fixture.startOperation(path, operation);
    // Only bisect skips the staging, since it is the one operation here that leaves no
    // conflict.txt to stage.
    if (operation != GitOperationInProgress::bisect)
        t.git(path, {"add", "conflict.txt"});
    return {t.reviewed(path), false};
}

// Several entries edit the reviewed record rather than the repository, so the preflight sees a
// record that git contradicts. The expected text must be the report's only failure.
const Blocker blockers[] = {
    {"FolderDeletedWhileGitStillListsIt",
     [](PreflightTest& t) {
         auto [worktree, remote] = linked(t);
         // Deleted after review, while git's worktree list still holds the entry.
         QDir(worktree.path).removeRecursively();
         return std::pair{worktree, remote};
     },
     "The worktree path no longer exists."},
    {"MainWorktree", [](PreflightTest& t) { return std::pair{t.reviewed(t.fixture.repository), false}; },
     "This is the repository's main worktree."},
    {"Bare",
     [](PreflightTest& t) {
         auto [worktree, remote] = linked(t);
         // Only the record is marked bare; the expected text shows the preflight trusts the
         // record's flag.
         worktree.isBare = true;
         return std::pair{worktree, remote};
     },
     "This is a bare repository."},
    {"Pinned",
     [](PreflightTest& t) {
         auto [worktree, remote] = linked(t);
         worktree.isPinned = true;
         return std::pair{worktree, remote};
     },
     "This worktree is pinned in Tallowmere."},
    {"FolderGitDoesNotList",
     [](PreflightTest& t) {
         auto [worktree, remote] = linked(t);
         // A real but unlisted folder: the path-exists check passes, so the listing check is the
         // one that fails.
         worktree.path = t.fixture.sandbox.folder().makeFolder("elsewhere");
         return std::pair{worktree, remote};
     },
     "Git no longer lists this worktree."},
    {"ListingFails",
     [](PreflightTest& t) {
         auto [worktree, remote] = linked(t);
         // git cannot list worktrees outside a repository. The expected text matches an unlisted
         // path, so a failed listing counts as "not listed".
         worktree.repositoryRoot = t.fixture.sandbox.folder().makeFolder("not-a-repository");
         return std::pair{worktree, remote};
     },
     "Git no longer lists this worktree."},
    {"GitListsItAsMain",
     [](PreflightTest& t) {
         Worktree worktree = t.reviewed(t.fixture.repository);
         // Clearing the record's flag gets past the record check, leaving git's own listing to
         // flag the main worktree.
         worktree.isMain = false;
         return std::pair{worktree, false};
     },
     "Git reports this as the main worktree."},
    {"LockedWithReason",
     [](PreflightTest& t) { return std::pair{t.reviewed(t.fixture.addLockedWorktree("feature", QString("in use"))), false}; },
     "The worktree is locked: in use"},
    {"LockedWithoutReason",
     [](PreflightTest& t) { return std::pair{t.reviewed(t.fixture.addLockedWorktree("feature")), false}; },
     "The worktree is locked."},
    {"HeadMoved",
     [](PreflightTest& t) {
         auto [worktree, remote] = linked(t);
         // A commit made after review moves HEAD away from the reviewed SHA.
         t.fixture.commit(worktree.path);
         return std::pair{worktree, remote};
     },
     "HEAD moved since the worktree was reviewed."},
    {"BranchSwitchedAtTheSameCommit",
     [](PreflightTest& t) {
         auto [worktree, remote] = linked(t);
         // A new branch at the same commit: headSHA still matches, so only the branch check can
         // fire.
         t.git(worktree.path, {"switch", "--quiet", "-c", "elsewhere"});
         return std::pair{worktree, remote};
     },
     "The branch changed since the worktree was reviewed."},
    {"BranchSwitchedAndHeadMoved",
     [](PreflightTest& t) {
         auto [worktree, remote] = linked(t);
         t.git(worktree.path, {"switch", "--quiet", "-c", "elsewhere"});
         // Both changed, yet the HEAD text is expected, so HEAD is compared before the branch.
         t.fixture.commit(worktree.path);
         return std::pair{worktree, remote};
     },
     "HEAD moved since the worktree was reviewed."},
    {"ConflictsWinOverTheMergeInProgress",
     [](PreflightTest& t) {
         const QString path = t.fixture.addWorktree("feature");
         // The conflict is left unstaged, and the conflict text wins over "A merge is in
         // progress."
         t.fixture.startOperation(path, GitOperationInProgress::merge);
         return std::pair{t.reviewed(path), false};
     },
     "The worktree has unresolved merge conflicts."},
    {"MergeInProgress", [](PreflightTest& t) { return unfinished(t, GitOperationInProgress::merge); },
     "A merge is in progress."},
    {"RebaseInProgress", [](PreflightTest& t) { return unfinished(t, GitOperationInProgress::rebase); },
     "A rebase is in progress."},
    {"CherryPickInProgress", [](PreflightTest& t) { return unfinished(t, GitOperationInProgress::cherryPick); },
     "A cherry-pick is in progress."},
    {"BisectInProgress", [](PreflightTest& t) { return unfinished(t, GitOperationInProgress::bisect); },
     "A bisect is in progress."},
    // Git status does not compare a marked file: no commit would hold its change.
    {"ChangesThatIndexMarksHideFromGitStatus",
     [](PreflightTest& t) {
         const QString path = t.fixture.addWorktree("feature");
         const QStringList names{"a.conf", "b.conf", "c.conf", "d.conf", "e.conf"};
         for (const QString& name : names)
             t.fixture.sandbox.commitFile(path, name, "as committed\n");
         // a, b and e are marked skip-worktree; c and d are marked assume-unchanged.
         t.git(path, {"update-index", "--skip-worktree", "--", "a.conf", "b.conf", "e.conf"});
         t.git(path, {"update-index", "--assume-unchanged", "--", "c.conf", "d.conf"});
         // Only a to d are rewritten, so e stays unchanged and unreported. Four files are hidden:
         // three are named and the fourth appears as "1 more".
         for (const QString& name : names.mid(0, 4))
             t.fixture.sandbox.writeFile(path, name, "changed here only\n");
         return std::pair{t.reviewed(path), false};
     },
     "Git status does not show the changes to these files, which the index marks skip-worktree or assume-unchanged: "
     "a.conf, b.conf, c.conf and 1 more. No commit would hold them: clear those marks and review the changes first."},
    {"NoRemoteToPushTo",
     [](PreflightTest& t) {
         // With requiresRemote true, every remote and both tracking remote names are removed, so
         // no push target is left.
         auto [worktree, remote] = linked(t, true);
         worktree.remotes.clear();
         worktree.tracking.remoteName.reset();
         worktree.tracking.pushRemoteName.reset();
         return std::pair{worktree, remote};
     },
     "This repository has no remote to preserve work to."},
    {"RemoteWithoutARepository",
     [](PreflightTest& t) {
         // The expected text quotes git's own error for the missing path after the explanation.
         t.git(t.fixture.repository, {"remote", "set-url", "origin", "/nonexistent/gone.git"});
         return linked(t, true);
     },
     "The remote origin has no repository at its address that can be read. Check the remote's address and that you "
     "may read the repository there, then try again. Git said: fatal: '/nonexistent/gone.git' does not appear to be a "
     "git repository."},
    {"RemoteWithoutBranches",
     [](PreflightTest& t) {
         const QString empty = t.fixture.sandbox.makeBareRepository("empty.git");
         t.git(t.fixture.repository, {"remote", "add", "empty", empty});
         // Making the branchless bare repository the push default is what makes the preflight
         // query it. With --exit-code, ls-remote fails when it finds no heads.
         t.git(t.fixture.repository, {"config", "remote.pushDefault", "empty"});
         return linked(t, true);
     },
     "The remote empty answered, but it has no branches. Work is preserved only to a remote that holds the project's "
     "branches: push one there first, then try again."},
};

// Each instance runs the one test body below with one Blocker.
class EveryBlocker : public ::testing::TestWithParam<Blocker> {};

TEST_P(EveryBlocker, AloneYieldsExactlyItsOwnText)
{
    PreflightTest t;
    // setUp may both change the repository and edit the returned record.
    const auto [worktree, requiresRemote] = GetParam().setUp(t);
    const auto report = t.preflight(worktree, requiresRemote);
    // The report must equal the one failed() builds from this text alone.
    EXPECT_EQ(report, CleanupPreflightReport::failed(GetParam().expected)) << describe(report);
}

// Names each instance after its Blocker, for example
// CleanupPreflight/EveryBlocker.AloneYieldsExactlyItsOwnText/Pinned.
INSTANTIATE_TEST_SUITE_P(CleanupPreflight, EveryBlocker, ::testing::ValuesIn(blockers),
                         [](const auto& info) { return std::string(info.param.name); });

// requiresRemote is true, which would otherwise lead to an ls-remote, so an empty log shows the
// pinned check runs before any git command.
TEST(CleanupPreflight, PinnedWorktreeFailsBeforeAnyGitCommandRuns)
{
    PreflightTest t;
    auto [worktree, requiresRemote] = linked(t, true);
    worktree.isPinned = true;
    EXPECT_FALSE(t.preflight(worktree, requiresRemote).passed);
    EXPECT_TRUE(t.runner->invocations().isEmpty());
}

TEST(CleanupPreflight, RecentChangesFailWithTheInspectionsOwnReason)
{
    // On the system clock, files the fixture has just written count as recent, so the review marks
    // the worktree active and the asserts confirm it.
    PreflightTest live(SystemClock::shared());
    const QString path = live.fixture.addWorktree("feature");
    const Worktree worktree = live.reviewed(path);
    ASSERT_TRUE(worktree.isActive);
    ASSERT_TRUE(worktree.activityReason.has_value());

    const auto report = live.preflight(worktree, false);
    // The preflight reports the inspection's own activityReason rather than a text of its own.
    EXPECT_EQ(report, CleanupPreflightReport::failed(*worktree.activityReason)) << describe(report);
}

// ---- Precedence ----

TEST(CleanupPreflight, TheFirstBlockerInOrderWins)
{
    // Turns flags on and off one at a time to show the order: main, then bare, then pinned.
    PreflightTest t;
    const QString path = t.fixture.addWorktree("feature");
    Worktree worktree = t.reviewed(path);

    Worktree everything = worktree;
    everything.isMain = everything.isBare = everything.isPinned = true;
    EXPECT_EQ(t.preflight(everything, true).failures, QStringList{"This is the repository's main worktree."});
    everything.isMain = false;
    EXPECT_EQ(t.preflight(everything, true).failures, QStringList{"This is a bare repository."});
    everything.isBare = false;
    EXPECT_EQ(t.preflight(everything, true).failures, QStringList{"This worktree is pinned in Tallowmere."});

    // Locked, and HEAD moved as well: the lock is named.
    t.fixture.commit(path);
    // The record still holds the old HEAD, so both the lock and the moved HEAD apply; the lock is
    // checked first.
    t.git(t.fixture.repository, {"worktree", "lock", "--reason", "agent at work", path});
    EXPECT_EQ(t.preflight(worktree, true).failures, QStringList{"The worktree is locked: agent at work"});
    // Unlocking keeps the lock from hiding the conflict check below.
    t.git(t.fixture.repository, {"worktree", "unlock", path});

    // Conflicts and no remote: the worktree's own state comes first.
    t.fixture.startOperation(path, GitOperationInProgress::merge);
    // Reviewed again after the commit, so HEAD matches and only the conflicts and the missing
    // remote remain.
    Worktree conflicted = t.reviewed(path);
    conflicted.remotes.clear();
    conflicted.tracking.remoteName.reset();
    EXPECT_EQ(t.preflight(conflicted, true).failures, QStringList{"The worktree has unresolved merge conflicts."});
}

TEST(CleanupPreflight, AFolderThatIsNoLongerTheListedWorktreeIsRefused)
{
    // An agent worktree inside the main one: git run in it after its .git file is lost answers
    // for the main worktree.
    PreflightTest t;
    // The first preflight must pass, so the later failure comes only from the removed .git file.
    const QString path = t.fixture.addAgentWorktree("agent");
    const Worktree worktree = t.reviewed(path);
    ASSERT_TRUE(t.preflight(worktree, false).passed);
    ASSERT_TRUE(QFile::remove(path + "/.git"));
    t.fixture.sandbox.writeFile(path, "new.txt", "new\n");

    const auto report = t.preflight(worktree, false);
    EXPECT_FALSE(report.passed);
    ASSERT_EQ(report.failures.size(), 1) << describe(report);
    // Only the prefix is checked; the rest of the message is not pinned down.
    EXPECT_TRUE(report.failures.first().startsWith("Git lists this worktree as prunable")) << describe(report);
}

// ---- Passed reports ----

TEST(CleanupPreflight, WithoutPushingNeitherRemoteNorBaseBranchIsNeeded)
{
    // Clears every remote and all tracking data; without pushing, the preflight must still pass.
    PreflightTest t;
    auto [worktree, requiresRemote] = linked(t);
    worktree.remotes.clear();
    worktree.tracking = {};

    const auto report = t.preflight(worktree, false);
    EXPECT_TRUE(report.passed);
    EXPECT_TRUE(report.failures.isEmpty());
    EXPECT_TRUE(report.warnings.isEmpty());
    EXPECT_TRUE(report.fingerprint.has_value());
    EXPECT_FALSE(report.remoteIsWritable);
    EXPECT_FALSE(report.resolvedBaseBranch.has_value());
    // No ls-remote may run when no push is needed.
    for (const QStringList& arguments : t.runner->argumentLists())
        EXPECT_NE(arguments.value(0), "ls-remote");
    EXPECT_TRUE(t.github->defaultBranchQuestions().isEmpty());

    // The tracking default branch is carried over when known.
    worktree.tracking.defaultBranch = QString("main");
    // With no push, the base branch is only copied from tracking, never looked up.
    EXPECT_EQ(t.preflight(worktree, false).resolvedBaseBranch, QString("main"));
}

TEST(CleanupPreflight, WithPushingAKnownDefaultBranchNeverAsksGitHub)
{
    PreflightTest t;
    auto [worktree, requiresRemote] = linked(t, true);
    // The fixture's clone knows origin's default branch, so no question goes to GitHub.
    ASSERT_EQ(worktree.tracking.defaultBranch, QString("main"));

    const auto report = t.preflight(worktree, requiresRemote);
    EXPECT_TRUE(report.passed) << report.failures.join(" | ").toStdString();
    EXPECT_TRUE(report.remoteIsWritable);
    EXPECT_EQ(report.resolvedBaseBranch, QString("main"));
    EXPECT_TRUE(t.github->defaultBranchQuestions().isEmpty());

    const auto invocations = t.runner->invocations();
    const auto remoteCheck = std::find_if(invocations.cbegin(), invocations.cend(), [](const CommandInvocation& i) {
        return i.arguments.value(0) == "ls-remote";
    });
    ASSERT_NE(remoteCheck, invocations.cend());
    // "--" keeps the remote name from being read as an option, and --exit-code makes a remote with
    // no heads fail.
    EXPECT_EQ(remoteCheck->arguments, (QStringList{"ls-remote", "--exit-code", "--heads", "--", "origin"}));
    EXPECT_EQ(remoteCheck->currentDirectory, worktree.path);
    EXPECT_EQ(remoteCheck->timeout, Seconds(45));
}

TEST(CleanupPreflight, WithPushingAnUnknownDefaultBranchIsAskedOfGitHubForThePushHost)
{
    PreflightTest t;
    auto [worktree, requiresRemote] = linked(t, true);
    worktree.tracking.defaultBranch.reset();
    // The tracking remote decides which remote's host is asked, not the first remote.
    worktree.remotes.prepend(GitRemote{"upstream", "https://example.org/x.git", "https://example.org/x.git"});
    worktree.remotes[1].pushURL = "git@github.com:org/project.git";
    t.github->setDefaultBranch(QString("trunk"));

    const auto report = t.preflight(worktree, requiresRemote);
    EXPECT_TRUE(report.passed) << report.failures.join(" | ").toStdString();
    EXPECT_EQ(report.resolvedBaseBranch, QString("trunk"));
    const auto questions = t.github->defaultBranchQuestions();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].folder, worktree.path);
    EXPECT_EQ(questions[0].host, QString("github.com"));
}

// The base branch serves the draft pull request alone: without one the work is still pushed.
TEST(CleanupPreflight, WithPushingAnUnknownBaseBranchOnlyLeavesThePullRequestOut)
{
    // Two cases. With no push URL set, the fixture's local remote has no GitHub host, so nothing
    // is asked. With a GitHub push URL, one question is asked, but the double has no answer.
    // Either way the base stays unknown and the warning appears.
    for (const char* pushURL : {"", "git@github.com:org/project.git"}) {
        SCOPED_TRACE(pushURL);
        PreflightTest t;
        auto [worktree, requiresRemote] = linked(t, true);
        worktree.tracking.defaultBranch.reset();
        if (*pushURL)
            worktree.remotes[0].pushURL = pushURL;

        const auto report = t.preflight(worktree, requiresRemote);
        EXPECT_TRUE(report.passed) << describe(report);
        EXPECT_TRUE(report.remoteIsWritable);
        EXPECT_EQ(report.resolvedBaseBranch, std::nullopt);
        EXPECT_EQ(report.warnings, QStringList{CleanupPreflight::baseBranchUnknownWarning});
        EXPECT_EQ(t.github->defaultBranchQuestions().size(), *pushURL ? 1 : 0);
    }
}

// The remote's name and transport come from the repository. A name that reads as an option is
// still only a name, and the question runs as the push does: a desktop's password dialog
// (SSH_ASKPASS, which ssh starts when it has no terminal) never appears for it.
TEST(CleanupPreflight, AsksTheRemoteByItsNameWithoutPromptsOrPasswordDialogs)
{
    TemporaryFolder programs;
    // The test later requires that no ".args" file exists next to this fake, which is how it shows
    // the dialog never ran.
    const QString dialog = writeFakeProgram(programs, "askpass", 0, "secret");
    // A fake ssh that starts whatever SSH_ASKPASS names, then fails the way a refused key does,
    // with exit 255.
    const QString ssh = programs.write("ssh", "#!/bin/sh\n"
                                              "\"$SSH_ASKPASS\" 'git@example.invalid password:' </dev/null >/dev/null 2>&1\n"
                                              "echo 'Permission denied (publickey).' >&2\n"
                                              "exit 255\n");
    // Owner read, write and execute, so git can run the script.
    QFile::setPermissions(ssh, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Both variables point at the fake dialog for the test's scope. Any run of it would leave its
    // trace.
    const ScopedEnvironmentVariable desktopDialog("SSH_ASKPASS", dialog.toUtf8());
    const ScopedEnvironmentVariable gitDialog("GIT_ASKPASS", dialog.toUtf8());

    struct Case {
        const char* name;
        QString remote;
        // The remote's URL; empty for the fixture's origin.
        QString url;
        bool answers;
    };
    // The first remote uses the fixture's real remote and answers; the second goes through the
    // fake ssh and is refused.
    const Case cases[]{
        {"a name that reads as an option", "--upload-pack=touch PWNED;:", "", true},
        {"an ssh remote whose key is refused", "company", "ssh://git@example.invalid/project.git", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreflightTest t;
        t.git(t.fixture.repository, {"config", "core.sshCommand", ssh});
        t.git(t.fixture.repository,
              {"config", "remote." + c.remote + ".url", c.url.isEmpty() ? t.fixture.remote : c.url});
        // remote.pushDefault is what makes c.remote the worktree's push remote, as the assert just
        // below checks.
        t.git(t.fixture.repository, {"config", "remote.pushDefault", c.remote});
        auto [worktree, requiresRemote] = linked(t, true);
        ASSERT_EQ(worktree.tracking.pushRemoteName, c.remote);

        const auto report = t.preflight(worktree, requiresRemote);
        EXPECT_EQ(report.passed, c.answers) << describe(report);
        if (!c.answers) {
            EXPECT_EQ(report.failures,
                      QStringList{"The remote company refused the SSH key. Check that your SSH key is loaded in your SSH "
                                  "agent and added to your account on the server, then try again. Git said: Permission "
                                  "denied (publickey)."});
        }
        // No file whose name starts with PWNED exists anywhere in the sandbox, so the option-like
        // name was never carried out as an upload-pack command.
        EXPECT_FALSE(QDirIterator(t.fixture.sandbox.path(), {"PWNED*"}, QDir::AllEntries | QDir::Hidden,
                                  QDirIterator::Subdirectories)
                         .hasNext());
        EXPECT_FALSE(QFile::exists(dialog + ".args"));

        const auto invocations = t.runner->invocations();
        const auto remoteCheck = std::find_if(invocations.cbegin(), invocations.cend(), [](const CommandInvocation& i) {
            return i.arguments.value(0) == "ls-remote";
        });
        ASSERT_NE(remoteCheck, invocations.cend());
        EXPECT_EQ(remoteCheck->arguments, (QStringList{"ls-remote", "--exit-code", "--heads", "--", c.remote}));
        // For this command both ask-pass variables are replaced with /usr/bin/false, so any prompt
        // fails at once instead of reaching the inherited dialog.
        EXPECT_EQ(remoteCheck->environment.value("GIT_ASKPASS"), "/usr/bin/false");
        EXPECT_EQ(remoteCheck->environment.value("SSH_ASKPASS"), "/usr/bin/false");
    }
}

TEST(CleanupPreflight, WarningsOnlyInPassedReportsSubmoduleFirst)
{
    PreflightTest t;
    const QString path = t.fixture.addWorktree("feature");
    const QString submodule = t.fixture.addSubmodule(path);
    t.fixture.moveSubmodule(submodule);
    // The ignored .env would draw a warning in a passed report; here the report must carry none.
    t.fixture.writeIgnored(path, ".env");
    Worktree worktree = t.reviewed(path);

    // Git does not remove a worktree with a populated submodule: refused, with no warnings.
    EXPECT_EQ(t.preflight(worktree, false), CleanupPreflightReport::failed(CleanupPreflight::submodulesText(worktree)));
    // Even with requiresRemote true and no remote left, the submodule refusal stays the only
    // failure.
    worktree.remotes.clear();
    worktree.tracking.remoteName.reset();
    EXPECT_EQ(t.preflight(worktree, true), CleanupPreflightReport::failed(CleanupPreflight::submodulesText(worktree)));
}

TEST(CleanupPreflight, ASensitiveFileInsideAFolderDrawsTheWarning)
{
    PreflightTest t;
    const QString path = t.fixture.addWorktree("feature");
    // The .env sits two folders deep under an ignored path and is still found.
    t.fixture.writeIgnored(path, "backend/config/.env");
    const auto report = t.preflight(t.reviewed(path), false);
    EXPECT_TRUE(report.passed) << report.failures.join(" | ").toStdString();
    EXPECT_EQ(report.warnings, QStringList{"Ignored files that look sensitive were found. Review them before continuing."});
}

// ---- Fingerprint ----

TEST(CleanupPreflight, FingerprintIsOfGitStatusNowAndTheInspectedRecord)
{
    PreflightTest t;
    const QString path = t.fixture.addWorktree("feature");
    // The ignored .env is what makes the fingerprint's ignored list {".env"}.
    t.fixture.writeIgnored(path, ".env");
    t.fixture.sandbox.writeFile(path, "draft.txt", "draft\n");
    const Worktree worktree = t.reviewed(path);

    const auto first = t.preflight(worktree, false);
    ASSERT_TRUE(first.fingerprint.has_value());
    const QByteArray status = t.fixture.sandbox.git(
        path, {"status", "--porcelain=v2", "-z", "--untracked-files=all", "--ignored=matching"});
    // The value is built from the repository, the path, the reviewed HEAD, the branch, a digest of
    // the current status, and the ignored top-level entries.
    EXPECT_EQ(*first.fingerprint,
              WorktreeFingerprint::make(t.fixture.repository, path, worktree.headSHA, QString("feature"),
                                        WorktreeFingerprint::statusDigest(status), {".env"}));
    // The fingerprint's own status run is the last one, after the inspection's.
    const auto invocations = t.runner->invocations();
    // Searching from the back finds the last status run of the preflight.
    const auto statusRun = std::find_if(invocations.crbegin(), invocations.crend(), [](const CommandInvocation& i) {
        return i.arguments.value(0) == "status";
    });
    ASSERT_NE(statusRun, invocations.crend());
    EXPECT_EQ(statusRun->arguments, (QStringList{"status", "--porcelain=v2", "-z", "--untracked-files=all", "--ignored=matching"}));
    EXPECT_EQ(statusRun->currentDirectory, path);
    EXPECT_EQ(statusRun->timeout, Seconds(30));

    // Unchanged: the same value. Editing a file already untracked: still the same.
    EXPECT_EQ(t.preflight(worktree, false).fingerprint, first.fingerprint);
    // Porcelain v2 lists an untracked file by path only, so a change to its content leaves the
    // status, and the fingerprint, the same.
    t.fixture.sandbox.writeFile(path, "draft.txt", "draft, edited\n");
    EXPECT_EQ(t.preflight(worktree, false).fingerprint, first.fingerprint);

    // A new file, or a new ignored top-level entry, changes it.
    t.fixture.sandbox.writeFile(path, "second.txt", "more\n");
    const auto withNewFile = t.preflight(worktree, false).fingerprint;
    EXPECT_NE(withNewFile, first.fingerprint);
    // A new ignored folder notes/ appears in the status, so the fingerprint changes again.
    t.fixture.writeIgnored(path, "notes/todo.txt");
    EXPECT_NE(t.preflight(worktree, false).fingerprint, withNewFile);
}

// ---- The shared set of repositories with a run in progress ----

TEST(ActiveRepositories, OneClaimPerRepositoryGivenBackWhenTheClaimEnds)
{
    // A fresh set, so nothing claimed elsewhere in the process interferes.
    const auto set = ActiveRepositories::makeSeparate();
    {
        auto claim = set->tryClaim("/work/repo");
        ASSERT_TRUE(claim.has_value());
        EXPECT_EQ(claim->key(), "/work/repo");
        // Keys are normalized: a trailing slash, or "./" and "other/.." segments, lead back to the
        // same repository, so the claim is refused.
        EXPECT_FALSE(set->tryClaim("/work/repo/").has_value());
        EXPECT_FALSE(set->tryClaim("/work/./other/../repo").has_value());
        // The returned optional is a temporary, so this claim ends with its own statement.
        EXPECT_TRUE(set->tryClaim("/work/other").has_value());
        EXPECT_TRUE(set->isActive("/work/repo"));

        // Moving a claim keeps the repository claimed; only its end gives it back.
        auto moved = std::move(*claim);
        // Resetting the moved-from optional releases nothing; the claim now lives in moved.
        claim.reset();
        EXPECT_TRUE(set->isActive("/work/repo"));
    }
    // Leaving the scope destroys moved, which gives the repository back.
    EXPECT_FALSE(set->isActive("/work/repo"));
    EXPECT_FALSE(set->isActive("/work/other"));
    EXPECT_TRUE(set->tryClaim("/work/repo").has_value());
}

TEST(ActiveRepositories, EveryCoordinatorBuiltWithoutASetSharesTheProcesssOne)
{
    const GitCommandRunner git(std::make_shared<RecordingProcessRunner>(), GitSandbox::gitPath());
    const auto inspector = std::make_shared<GitWorktreeInspector>(
        git, std::make_shared<DirectorySizeScanner>(1, 1s), std::make_shared<FileSystemActivityDetector>());
    // Both coordinators omit the set argument, so each one receives ActiveRepositories::shared(),
    // and the pointers compare equal.
    const CleanupCoordinator first(git, std::make_shared<RecordingGitHubService>(), nullptr, nullptr, inspector);
    const CleanupCoordinator rebuilt(git, std::make_shared<RecordingGitHubService>(), nullptr, nullptr, inspector);
    EXPECT_EQ(first.activeRepositories(), ActiveRepositories::shared());
    EXPECT_EQ(rebuilt.activeRepositories(), first.activeRepositories());
}

} // namespace
