#include "Services/Cleanup/CleanupPlan.h"
#include "Services/FileSystem/DirectorySizeScanner.h"
#include "Services/Git/Inspection/FileSystemActivityDetector.h"
#include "Services/Git/Inspection/GitWorktreeInspector.h"
#include "Services/Git/Inspection/SharedRepositoryFacts.h"
#include "Shared/Foundation/PathBytes.h"
#include "Support/BenchmarkRepositories.h"
#include "Support/ByteNamedFiles.h"
#include "Support/GitWorktreeFixture.h"
#include "Support/RecordingProcessRunner.h"
#include "Support/SharedFixtureFolder.h"

#include <QFile>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

#include <gtest/gtest.h>

#include <algorithm>

// The worktrees of one repository share its settings and refs, so the catalog asks them once. Each
// worktree inspected with what it shares must come out exactly as inspected on its own.
namespace {

using namespace std::chrono_literals;
using enum WorktreeSafety;

class SharedInspection : public ::testing::Test {
protected:
    SharedInspection() = default;
    explicit SharedInspection(const GitWorktreeFixture::CopyOf& made) : fixture(made) {}

    GitWorktreeFixture fixture;
    GitSandbox& sandbox = fixture.sandbox;
    std::shared_ptr<RecordingProcessRunner> runner = std::make_shared<RecordingProcessRunner>();
    // An hour ahead: nothing the fixture made counts as a recent change.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(QDateTime::currentDateTimeUtc().addSecs(3600));
    GitWorktreeInspector inspector{GitCommandRunner(runner, GitSandbox::gitPath()),
                                   std::make_shared<DirectorySizeScanner>(2, 600s, clock),
                                   std::make_shared<FileSystemActivityDetector>(clock)};
    QSet<WorktreeSafety> verdicts;

    // Inspects every worktree of the repository both ways and expects the same record; returns
    // the shared facts (null when nothing is shared) and the worktrees that were members.
    std::pair<std::shared_ptr<const SharedRepositoryFacts>, QStringList> expectSameRecords(const QString& repository,
                                                                                         const std::string& state)
    {
        SCOPED_TRACE(state);
        const auto entries = inspector.listWorktrees(repository);
        EXPECT_TRUE(entries.has_value());
        if (!entries)
            return {};
        const auto shared = inspector.shareRepository(*entries);
        const QString root = entries->first().path;
        // The worktrees side by side, as the catalog inspects them: one after another, the few
        // processes of each inspection took minutes on a busy machine.
        const QList<std::pair<Worktree, Worktree>> records =
            QtConcurrent::blockingMapped(*entries, [&](const GitWorktreeEntry& entry) {
                return std::pair{inspector.inspect(entry, root, {}), inspector.inspectInRepository(entry, root, {}, shared.get())};
            });
        QStringList members;
        for (qsizetype index = 0; index < entries->size(); ++index) {
            const GitWorktreeEntry& entry = entries->at(index);
            const auto& [own, together] = records.at(index);
            EXPECT_EQ(together, own) << entry.path.toStdString();
            EXPECT_EQ(together.tracking, own.tracking) << entry.path.toStdString();
            EXPECT_EQ(together.gitCommonDir, own.gitCommonDir) << entry.path.toStdString();
            verdicts.insert(own.safety);
            if (shared && shared->member(entry.path))
                members.append(entry.path);
        }
        return {shared, members};
    }
};

// One repository with a worktree in every state the fixture can make, left in `folder`.
void makeEveryStateOfTheFixture(const QString& folder)
{
    const GitWorktreeFixture fixture;
    const GitSandbox& sandbox = fixture.sandbox;
    fixture.addTrackingWorktree("ahead", 2);
    fixture.addTrackingWorktree("behind", 0, 2);
    fixture.addTrackingWorktree("both", 1, 1);
    fixture.addTrackingWorktree("pushed");
    fixture.addGoneWorktree("gone");
    fixture.addDetachedWorktree("detached");
    const QString detachedAway = fixture.addDetachedWorktree("detached-away");
    fixture.commit(detachedAway);
    fixture.addWorktree("fresh");
    const QString unpushed = fixture.addWorktree("unpushed");
    fixture.commit(unpushed, 3);
    const QString stacked = fixture.addWorktree("stacked", "pushed");
    fixture.commit(stacked);
    const QString localUpstream = fixture.addWorktree("local-upstream");
    sandbox.git(localUpstream, {"branch", "--quiet", "--set-upstream-to", "main"});
    fixture.commit(localUpstream);
    fixture.addAgentWorktree("agent");
    fixture.addLockedWorktree("locked", QStringLiteral("agent at work"));
    fixture.addPrunableWorktree("prunable");
    const QString modified = fixture.addTrackingWorktree("modified");
    sandbox.writeFile(modified, "conflict-free.txt", "changed\n");
    sandbox.git(modified, {"add", "conflict-free.txt"});
    const QString untracked = fixture.addTrackingWorktree("untracked");
    sandbox.writeFile(untracked, "new.txt", "new\n");
    const QString sensitive = fixture.addTrackingWorktree("sensitive");
    fixture.writeIgnored(sensitive, ".env");
    fixture.startOperation(fixture.addWorktree("merging"), GitOperationInProgress::merge);
    fixture.startOperation(fixture.addWorktree("bisecting"), GitOperationInProgress::bisect);
    const QString withSubmodule = fixture.addWorktree("with-submodule");
    fixture.moveSubmodule(fixture.addSubmodule(withSubmodule));
    const QString unborn = fixture.worktreePath("unborn");
    sandbox.git(fixture.repository, {"worktree", "add", "--quiet", "--detach", "--", unborn, "main"});
    sandbox.git(unborn, {"switch", "--quiet", "--orphan", "unborn"});
    // Never checked out: no index, and one file the user put there.
    const QString uncheckedOut = fixture.worktreePath("unchecked-out");
    sandbox.git(fixture.repository,
                {"worktree", "add", "--quiet", "--no-checkout", "-b", "unchecked-out", "--", uncheckedOut, "main"});
    sandbox.writeFile(uncheckedOut, "notes.txt", "mine\n");
    fixture.keep(folder);
}

const SharedFixtureFolder::Recipe everyStateOfTheFixture("every-state", makeEveryStateOfTheFixture);

// That repository, made once for all the cases below (making it took most of each case's time),
// each of which inspects a copy of its own after the change it makes to it.
class EveryStateOfTheFixture : public SharedInspection {
protected:
    EveryStateOfTheFixture()
        : SharedInspection(GitWorktreeFixture::CopyOf{SharedFixtureFolder::made("every-state")})
    {
    }

    QString ahead = fixture.worktreePath("ahead");
    QString behind = fixture.worktreePath("behind");
    QString both = fixture.worktreePath("both");
    QString pushed = fixture.worktreePath("pushed");
    QString gone = fixture.worktreePath("gone");
    QString detached = fixture.worktreePath("detached");
    QString fresh = fixture.worktreePath("fresh");
    QString localUpstream = fixture.worktreePath("local-upstream");
    QString untracked = fixture.worktreePath("untracked");
    QString unborn = fixture.worktreePath("unborn");
    QString uncheckedOut = fixture.worktreePath("unchecked-out");
};

TEST_F(EveryStateOfTheFixture, OneRepository)
{
    const auto [shared, members] = expectSameRecords(fixture.repository, "one repository, every state");
    ASSERT_NE(shared, nullptr);
    for (const QString& path : {fixture.repository, ahead, behind, both, pushed, gone, detached, fresh, localUpstream, untracked})
        EXPECT_TRUE(members.contains(path)) << path.toStdString();
    EXPECT_FALSE(members.contains(fixture.worktreePath("prunable")));
    EXPECT_FALSE(members.contains(unborn));
    // Judged by the file it holds, not by HEAD's files, which git never wrote there.
    ASSERT_TRUE(members.contains(uncheckedOut));
    const auto entries = inspector.listWorktrees(fixture.repository);
    ASSERT_TRUE(entries.has_value());
    const auto entry = std::ranges::find(*entries, uncheckedOut, &GitWorktreeEntry::path);
    ASSERT_NE(entry, entries->end());
    const Worktree listed = inspector.inspectInRepository(*entry, fixture.repository, {}, shared.get());
    EXPECT_EQ(listed.safety, untrackedChanges);
    EXPECT_EQ(listed.status.changedPaths, QStringList());
    EXPECT_EQ(listed.status.untrackedPaths, QStringList{"notes.txt"});
}

TEST_F(EveryStateOfTheFixture, ARemoteHeadThatNamesABranchThatIsGone)
{
    sandbox.git(fixture.repository, {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/vanished"});
    expectSameRecords(fixture.repository, "dangling remote HEAD");
}

TEST_F(EveryStateOfTheFixture, NoRemoteHead)
{
    sandbox.git(fixture.repository, {"symbolic-ref", "--delete", "refs/remotes/origin/HEAD"});
    expectSameRecords(fixture.repository, "no remote HEAD");
}

// Started with `git init -b develop` and pushed with `git push -u origin develop`: no remote HEAD,
// no "main" or "master" here or there. No unique commits can be counted; the commits no remote
// holds still are.
TEST_F(EveryStateOfTheFixture, ARemoteWhoseDefaultBranchIsNotKnownHere)
{
    const QString& repository = fixture.repository;
    sandbox.git(repository, {"symbolic-ref", "--delete", "refs/remotes/origin/HEAD"});
    sandbox.git(repository, {"update-ref", "refs/remotes/origin/develop", "refs/remotes/origin/main"});
    sandbox.git(repository, {"update-ref", "-d", "refs/remotes/origin/main"});
    sandbox.git(repository, {"branch", "--quiet", "-m", "main", "develop"});
    sandbox.git(repository, {"branch", "--quiet", "--set-upstream-to", "origin/develop"});
    const auto [shared, members] = expectSameRecords(repository, "no default branch known");
    const QString unpushed = fixture.worktreePath("unpushed");
    ASSERT_TRUE(members.contains(unpushed));

    // Either way inspected, the plan preserves the three commits, and nothing of a worktree whose
    // commits are all on the remote.
    const auto entries = inspector.listWorktrees(repository);
    ASSERT_TRUE(entries.has_value());
    for (const auto& [path, preserves] : {std::pair{unpushed, true}, {pushed, false}}) {
        const auto entry = std::ranges::find(*entries, path, &GitWorktreeEntry::path);
        ASSERT_NE(entry, entries->end());
        for (const Worktree& worktree : {inspector.inspect(*entry, repository, {}),
                                         inspector.inspectInRepository(*entry, repository, {}, shared.get())}) {
            EXPECT_EQ(worktree.tracking.defaultBranch, std::nullopt);
            EXPECT_EQ(CleanupPlan::makeDefault(worktree, {}).requiresPreservation(), preserves) << path.toStdString();
        }
    }
}

TEST_F(EveryStateOfTheFixture, AWorktreeWithSettingsOfItsOwn)
{
    // A worktree with settings of its own asks its own; the others still share.
    sandbox.git(fixture.repository, {"config", "extensions.worktreeConfig", "true"});
    sandbox.git(pushed, {"config", "--worktree", "status.showUntrackedFiles", "no"});
    const auto [shared, members] = expectSameRecords(fixture.repository, "a worktree's own settings");
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(members.contains(pushed));
    EXPECT_TRUE(members.contains(ahead));
}

TEST_F(EveryStateOfTheFixture, AConditionalIncludeSharesNothing)
{
    // A conditional include that may come out otherwise in another worktree: nothing is shared.
    sandbox.git(fixture.repository, {"config", "includeIf.onbranch:ahead.path", "ahead.inc"});
    const auto [shared, members] = expectSameRecords(fixture.repository, "conditional include");
    EXPECT_EQ(shared, nullptr);
}

TEST_F(SharedInspection, ConditionalIncludesShareOnlyWhatComesOutTheSameInEveryWorktree)
{
    const QString linked = fixture.addTrackingWorktree("linked", 1);
    fixture.addWorktree("other");
    // The included file switches the upstream of one branch and adds a filter driver.
    const QString mark = sandbox.filePath("filter-ran");
    sandbox.writeFile(sandbox.path(), "extra.inc",
                      QStringLiteral("[branch \"linked\"]\n\tmerge = refs/heads/main\n[filter \"probe\"]\n"
                                     "\tclean = \"sh -c 'echo ran >> \\\"%1\\\"; exec cat'\"\n")
                          .arg(mark)
                          .toUtf8());
    sandbox.writeFile(fixture.repository, ".git/info/attributes", "*.txt filter=probe\n");
    sandbox.commitFile(linked, "data.txt", "unchanged\n");
    QFile data(linked + "/data.txt");
    ASSERT_TRUE(data.open(QIODevice::ReadWrite));
    ASSERT_TRUE(data.setFileTime(QDateTime::currentDateTimeUtc().addDays(-3), QFileDevice::FileModificationTime));

    const QString include = sandbox.filePath("extra.inc");
    // The driver runs where nothing switches it off (a status that leaves the index alone).
    sandbox.git(fixture.repository, {"config", "include.path", include});
    sandbox.git(linked, {"--no-optional-locks", "status", "--porcelain"});
    ASSERT_TRUE(QFile::remove(mark));
    sandbox.git(fixture.repository, {"config", "--unset", "include.path"});

    const QString commonDirectory = QFileInfo(fixture.repository + "/.git").canonicalFilePath();
    const std::tuple<QString, bool> cases[]{
        // A folder that holds every Git directory of the repository, or none.
        {"gitdir:" + QFileInfo(sandbox.path()).canonicalFilePath() + "/", true},
        {"gitdir/i:" + QFileInfo(sandbox.path()).canonicalFilePath().toUpper() + "/", true},
        {"gitdir:/nowhere/", true},
        {"gitdir:" + sandbox.path() + "/elsewhere/", true},
        {"hasconfig:remote.*.url:" + fixture.remote, true},
        // The linked worktrees' Git directories only, the main one only, or who knows.
        {"gitdir:" + commonDirectory + "/", false},
        {"gitdir:" + commonDirectory + "/worktrees/", false},
        {"gitdir:" + commonDirectory, false},
        {"gitdir:**/worktrees/", false},
        {"gitdir:project/", false},
        {"gitdir:./", false},
        {"onbranch:linked", false},
        {"unknown:x", false},
    };
    for (const auto& [condition, shares] : cases) {
        const QString key = "includeIf." + condition + ".path";
        sandbox.git(fixture.repository, {"config", key, include});
        const auto [shared, members] = expectSameRecords(fixture.repository, condition.toStdString());
        EXPECT_EQ(shared != nullptr, shares) << condition.toStdString();
        EXPECT_FALSE(QFileInfo::exists(mark)) << condition.toStdString();
        sandbox.git(fixture.repository, {"config", "--unset", key});
    }
}

TEST_F(SharedInspection, RemotesOfEveryKind)
{
    // Several remotes, the first of which has only "master"; an upstream on the other remote.
    const QString repo = fixture.repository;
    fixture.addWorktreeTrackingFork("feature");
    fixture.addTrackingWorktree("tracking", 1);
    expectSameRecords(repo, "fork and origin");
    sandbox.git(repo, {"remote", "rename", "origin", "upstream"});
    expectSameRecords(repo, "fork and upstream");

    // A remote on GitHub: commits no remote holds leave room for a person to check.
    sandbox.git(repo, {"remote", "rename", "fork", "origin"});
    sandbox.git(repo, {"remote", "set-url", "origin", "https://github.com/example/project.git"});
    fixture.commit(fixture.addWorktree("on-github"));
    expectSameRecords(repo, "GitHub remote");

    // A remote without a URL of its own.
    sandbox.git(repo, {"config", "remote.nourl.fetch", "+refs/heads/*:refs/remotes/nourl/*"});
    expectSameRecords(repo, "remote without URL");
}

TEST_F(SharedInspection, RepositoriesWithoutRemotesAndBareOnes)
{
    const QString local = sandbox.makeRepository("local");
    sandbox.git(local, {"worktree", "add", "--quiet", "-b", "topic", "--", sandbox.filePath("local-topic")});
    fixture.commit(sandbox.filePath("local-topic"), 2);
    sandbox.git(local, {"worktree", "add", "--quiet", "-b", "same", "--", sandbox.filePath("local-same")});
    expectSameRecords(local, "no remote, main");
    sandbox.git(local, {"branch", "--quiet", "-m", "main", "master"});
    expectSameRecords(local, "no remote, master");
    sandbox.git(local, {"branch", "--quiet", "-m", "master", "trunk"});
    expectSameRecords(local, "no remote, no base");

    const QString bare = sandbox.filePath("bare.git");
    sandbox.git(sandbox.path(), {"clone", "--quiet", "--bare", "--", fixture.remote, bare});
    sandbox.git(bare, {"worktree", "add", "--quiet", "-b", "from-bare", "--", sandbox.filePath("from-bare"), "main"});
    const auto [shared, members] = expectSameRecords(bare, "bare repository with a linked worktree");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(members, QStringList{sandbox.filePath("from-bare")});
}

TEST_F(SharedInspection, TheBenchmarksRepositories)
{
    // Every kind of worktree the benchmarks make, fewer of each than they measure.
    constexpr int startupRepositories = 2;
    constexpr int startupWorktreesPerRepository = 2;
    const BenchmarkRepositories::GitCommand git = [&](const QString& folder, const QStringList& arguments) {
        sandbox.git(folder, arguments);
    };
    const QString inspectionRoot = sandbox.folder().makeFolder("inspection-bench");
    BenchmarkRepositories::makeInspectionRepository(inspectionRoot, git, BenchmarkRepositories::InspectionWorktreeKinds);
    const auto [shared, members] = expectSameRecords(inspectionRoot + "/project", "the inspection benchmark");
    EXPECT_EQ(members.size(), BenchmarkRepositories::InspectionWorktreeKinds + 1);

    const QString home = sandbox.folder().makeFolder("startup-bench");
    BenchmarkRepositories::makeStartupRepositories(home, git, startupRepositories, startupWorktreesPerRepository);
    for (int repository = 0; repository < startupRepositories; ++repository) {
        const QString path = QStringLiteral("%1/src/service-%2").arg(home).arg(repository, 2, 10, QLatin1Char('0'));
        const auto [startupShared, startupMembers] = expectSameRecords(path, path.toStdString());
        EXPECT_EQ(startupMembers.size(), startupWorktreesPerRepository + 1);
    }
}

TEST_F(SharedInspection, EveryVerdictAnInspectionGives)
{
    // These states give every verdict but an open pull request, which is looked up after the
    // inspection.
    fixture.addTrackingWorktree("pushed");
    fixture.addTrackingWorktree("ahead", 1);
    fixture.addDetachedWorktree("detached");
    fixture.commit(fixture.addDetachedWorktree("detached-away"));
    fixture.commit(fixture.addWorktree("unpushed"));
    fixture.addLockedWorktree("locked");
    fixture.addPrunableWorktree("prunable");
    const QString modified = fixture.addWorktree("modified");
    sandbox.writeFile(modified, "new.txt", "staged\n");
    sandbox.git(modified, {"add", "new.txt"});
    sandbox.writeFile(fixture.addWorktree("untracked"), "new.txt", "new\n");
    fixture.writeIgnored(fixture.addTrackingWorktree("sensitive"), ".env");
    fixture.startOperation(fixture.addWorktree("merging"), GitOperationInProgress::merge);
    fixture.startOperation(fixture.addWorktree("bisecting"), GitOperationInProgress::bisect);
    fixture.moveSubmodule(fixture.addSubmodule(fixture.addWorktree("with-submodule")));
    expectSameRecords(fixture.repository, "origin on disk");

    sandbox.git(fixture.repository, {"remote", "set-url", "origin", "https://github.com/example/project.git"});
    expectSameRecords(fixture.repository, "origin on GitHub");

    const QString local = sandbox.makeRepository("local");
    sandbox.git(local, {"worktree", "add", "--quiet", "-b", "same", "--", sandbox.filePath("local-same")});
    expectSameRecords(local, "no remote");

    const QString bare = sandbox.filePath("bare.git");
    sandbox.git(sandbox.path(), {"clone", "--quiet", "--bare", "--", fixture.remote, bare});
    sandbox.git(bare, {"worktree", "add", "--quiet", "-b", "from-bare", "--", sandbox.filePath("from-bare"), "main"});
    expectSameRecords(bare, "bare");

    QSet<WorktreeSafety> expected(allCases<WorktreeSafety>().begin(), allCases<WorktreeSafety>().end());
    expected.remove(openPullRequest);
    EXPECT_EQ(verdicts, expected);
    for (const WorktreeSafety verdict : expected)
        EXPECT_TRUE(verdicts.contains(verdict)) << toRaw(verdict).toStdString();
}

TEST_F(SharedInspection, AMemberAsksOnlyForItsStatusAndDifferingCounts)
{
    const QString ahead = fixture.addTrackingWorktree("ahead", 1);
    const QString pushed = fixture.addTrackingWorktree("pushed");
    const auto entries = inspector.listWorktrees(fixture.repository);
    ASSERT_TRUE(entries.has_value());
    const auto shared = inspector.shareRepository(*entries);
    ASSERT_NE(shared, nullptr);
    WorktreeInspectionOptions options;
    options.includeSize = false;
    const auto askedFor = [&](const QString& path) {
        runner->clear();
        inspector.inspectInRepository(fixture.entry(path), fixture.repository, options, shared.get());
        QStringList commands;
        for (const QStringList& arguments : runner->argumentLists())
            commands.append(arguments.mid(0, 2).join(' '));
        return commands;
    };
    EXPECT_EQ(askedFor(pushed), QStringList{"status --porcelain=v2"});
    EXPECT_EQ(askedFor(ahead), (QStringList{"status --porcelain=v2", "rev-list --left-right"}));
    EXPECT_EQ(askedFor(fixture.repository), QStringList{"status --porcelain=v2"});
}

TEST_F(SharedInspection, MembersNeverStartAFilterDriverOfTheRepository)
{
    const QString path = fixture.addWorktree("filtered");
    sandbox.commitFile(path, "data.txt", "unchanged\n");
    const QString mark = sandbox.filePath("filter-ran");
    sandbox.writeFile(fixture.repository, ".git/info/attributes", "*.txt filter=probe\n");
    sandbox.git(fixture.repository, {"config", "filter.probe.clean", QStringLiteral("sh -c 'echo ran >> \"%1\"; exec cat'").arg(mark)});
    QFile data(path + "/data.txt");
    ASSERT_TRUE(data.open(QIODevice::ReadWrite));
    ASSERT_TRUE(data.setFileTime(QDateTime::currentDateTimeUtc().addDays(-3), QFileDevice::FileModificationTime));

    const auto [shared, members] = expectSameRecords(fixture.repository, "filter driver");
    EXPECT_TRUE(members.contains(path));
    EXPECT_FALSE(QFileInfo::exists(mark));
}

TEST_F(SharedInspection, FoldersThatAreNotTheListedWorktree)
{
    const QString other = sandbox.makeRepository("other");
    const QString reused = fixture.reuseForAnotherRepository("reused", other);
    const QString replaced = fixture.replaceWithMovedWorktree("old", "feat");
    const QString agent = fixture.addAgentWorktreeWithoutGitFile("lost");
    fixture.addTrackingWorktree("ordinary");

    const auto [shared, members] = expectSameRecords(fixture.repository, "the repository that lists them");
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(members.contains(fixture.worktreePath("ordinary")));
    for (const QString& path : {reused, replaced, agent}) {
        EXPECT_FALSE(members.contains(path)) << path.toStdString();
        const Worktree worktree = inspector.inspect(fixture.entry(path), fixture.repository, {});
        EXPECT_EQ(worktree.safety, inaccessible) << path.toStdString();
        ASSERT_TRUE(worktree.inspectionError.has_value()) << path.toStdString();
    }
    EXPECT_TRUE(fixture.entry(agent).isPrunable);

    // The folder made anew is the other repository's worktree, and reads as what it holds.
    const auto [otherShared, otherMembers] = expectSameRecords(other, "the repository that made the folder anew");
    EXPECT_TRUE(otherMembers.contains(reused));
    const auto otherEntries = inspector.listWorktrees(other);
    ASSERT_TRUE(otherEntries.has_value());
    ASSERT_EQ(otherEntries->size(), 2);
    EXPECT_EQ(inspector.inspect(otherEntries->at(1), other, {}).safety, detachedWithUniqueCommits);
}

TEST_F(SharedInspection, RefNamesReadByTheirExactBytes)
{
    // Two branches whose names differ only in a byte that is no UTF-8 ("x\xff") and the
    // replacement mark it decodes to when decoded the usual way ("x\uFFFD"): each worktree keeps
    // its own branch's upstream.
    const QString replacementMark = fixture.addTrackingWorktree(QStringLiteral("x\uFFFD"));
    const QString invalid = fixture.addTrackingWorktree("invalid", 1);
    const QString gitFolder = fixture.repository + "/.git";
    ASSERT_TRUE(ByteNamedFiles::write(gitFolder, "refs/heads/x\xff", sandbox.revision(invalid).toLatin1() + "\n"));
    const auto writeTo = [](const QString& path, const QByteArray& contents, QIODevice::OpenMode mode) {
        QFile file(path);
        return file.open(mode) && file.write(contents) == contents.size();
    };
    ASSERT_TRUE(writeTo(gitFolder + "/config", "[branch \"x\xff\"]\n\tremote = origin\n\tmerge = refs/heads/invalid\n",
                        QIODevice::Append));
    ASSERT_TRUE(writeTo(gitFolder + "/worktrees/invalid/HEAD", "ref: refs/heads/x\xff\n", QIODevice::WriteOnly));

    // A local branch named like the remote's default branch, at a commit the remote's lacks.
    const QString pushed = fixture.addTrackingWorktree("pushed");
    sandbox.git(fixture.repository, {"branch", "--quiet", "origin/main", sandbox.revision(pushed)});

    expectSameRecords(fixture.repository, "odd ref names");
    const Worktree onInvalid = inspector.inspect(fixture.entry(invalid), fixture.repository, {});
    EXPECT_EQ(onInvalid.branch, PathBytes::decode("x\xff"));
    EXPECT_EQ(onInvalid.tracking.upstreamBranch, "origin/invalid");
    EXPECT_EQ(onInvalid.tracking.ahead, 1);
    EXPECT_EQ(onInvalid.safety, committedButUnpushed);
    const Worktree onReplacementMark = inspector.inspect(fixture.entry(replacementMark), fixture.repository, {});
    EXPECT_EQ(onReplacementMark.tracking.upstreamBranch, QStringLiteral("origin/x\uFFFD"));
    EXPECT_EQ(onReplacementMark.safety, remotelyPreserved);
    // The base is the remote's branch, not the local one that shares its short name.
    const Worktree onPushed = inspector.inspect(fixture.entry(pushed), fixture.repository, {});
    EXPECT_EQ(onPushed.tracking.defaultBranch, "main");
    EXPECT_EQ(onPushed.tracking.baseRef, "origin/main");
    EXPECT_EQ(onPushed.tracking.uniqueCommitCount, 1);
    EXPECT_EQ(onPushed.safety, remotelyPreserved);
}

// Where a plain `git push` of each worktree's branch goes, told the same way with and without the
// shared answers: the branch's push remote, else remote.pushDefault, else the branch's remote ("."
// names the repository itself and counts as none), else origin; a detached HEAD goes by
// remote.pushDefault alone.
TEST_F(SharedInspection, EachWorktreeIsPushedWhereGitPushesItsBranch)
{
    const QString fork = sandbox.makeBareRepository("fork.git");
    sandbox.git(fixture.repository, {"remote", "add", "fork", fork});
    const QString plain = fixture.addWorktree("plain");
    const QString pushes = fixture.addWorktree("pushes");
    sandbox.git(fixture.repository, {"config", "branch.pushes.pushRemote", "fork"});
    const QString tracks = fixture.addWorktree("tracks");
    sandbox.git(fixture.repository, {"config", "branch.tracks.remote", "fork"});
    const QString local = fixture.addWorktree("local");
    sandbox.git(fixture.repository, {"config", "branch.local.remote", "."});
    sandbox.git(fixture.repository, {"config", "branch.local.pushRemote", "."});
    const QString detached = fixture.addDetachedWorktree("detached");

    struct Expected {
        QString path;
        QString withoutDefault;
        QString withDefault;
    };
    const Expected expected[]{{plain, "origin", "fork"}, {pushes, "fork", "fork"},     {tracks, "fork", "fork"},
                              {local, "origin", "fork"}, {detached, "origin", "fork"}};
    for (const bool pushDefault : {false, true}) {
        SCOPED_TRACE(pushDefault ? "remote.pushDefault origin, then fork" : "no remote.pushDefault");
        if (pushDefault) {
            // The last value counts, as in git.
            sandbox.git(fixture.repository, {"config", "remote.pushDefault", "origin"});
            sandbox.git(fixture.repository, {"config", "--add", "remote.pushDefault", "fork"});
            // The branch's own remote comes after remote.pushDefault.
            sandbox.git(fixture.repository, {"config", "branch.tracks.remote", "origin"});
        }
        const auto [shared, members] = expectSameRecords(fixture.repository, "push remotes");
        ASSERT_NE(shared, nullptr);
        for (const Expected& e : expected) {
            SCOPED_TRACE(e.path.toStdString());
            EXPECT_TRUE(members.contains(e.path));
            const Worktree worktree = inspector.inspect(fixture.entry(e.path), fixture.repository, {});
            EXPECT_EQ(worktree.tracking.remoteName, "origin");
            EXPECT_EQ(worktree.tracking.pushRemoteName, pushDefault ? e.withDefault : e.withoutDefault);
        }
    }
}

// A branch's own remote is where git's own push of the branch goes only by push.default: always
// with current and upstream; with simple (git's default), matching and nothing, only while its
// upstream has the branch's name or none is named yet. A branch made from fork/main (upstream of
// another name, as `git worktree add -b <b> <path> fork/main` makes it) otherwise goes where a
// branch with no setting goes: origin. Told the same way with and without the shared answers, and
// held against git's own dry-run push, where that names a branch to push.
TEST_F(SharedInspection, ABranchsOwnRemoteCountsWhereGitsOwnPushOfTheBranchGoesThere)
{
    const QString fork = sandbox.makeBareRepository("fork.git");
    sandbox.git(fixture.repository, {"remote", "add", "fork", fork});
    sandbox.git(fixture.repository, {"push", "--quiet", "fork", "main"});
    sandbox.git(fixture.repository, {"fetch", "--quiet", "fork"});
    const QString started = fixture.addWorktree("started", "fork/main");
    const QString same = fixture.addWorktree("same");
    sandbox.git(same, {"push", "--quiet", "--set-upstream", "fork", "same"});
    const QString unnamed = fixture.addWorktree("unnamed");
    sandbox.git(fixture.repository, {"config", "branch.unnamed.remote", "fork"});

    struct Case {
        std::optional<QString> pushDefault;
        QString startedGoesTo;
        // Whether git's own push of the branch tells where it goes: nothing pushes no branch
        // unnamed, and matching none the remote lacks.
        bool gitPushesTheBranch;
    };
    const Case cases[]{{std::nullopt, "origin", true}, {"simple", "origin", true},  {"current", "fork", true},
                       {"upstream", "fork", true},     {"tracking", "fork", true}, {"matching", "origin", false},
                       {"nothing", "origin", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pushDefault.value_or("no push.default").toStdString());
        if (c.pushDefault)
            sandbox.git(fixture.repository, {"config", "push.default", *c.pushDefault});
        const auto [shared, members] = expectSameRecords(fixture.repository, "push.default");
        ASSERT_NE(shared, nullptr);
        const std::pair<QString, QString> expected[]{{started, c.startedGoesTo}, {same, "fork"}, {unnamed, "fork"}};
        for (const auto& [path, remote] : expected) {
            SCOPED_TRACE(path.toStdString());
            EXPECT_TRUE(members.contains(path));
            EXPECT_EQ(inspector.inspect(fixture.entry(path), fixture.repository, {}).tracking.pushRemoteName, remote);
            if (!c.gitPushesTheBranch)
                continue;
            // The upstream named on the way, as `git push --set-upstream` would.
            const QString branch = path.section('/', -1);
            const QByteArray pushed = sandbox.git(path, {"-c", "push.autoSetupRemote=true", "push", "--dry-run", "--porcelain"},
                                                  remote == "fork" ? 0 : 128);
            EXPECT_EQ(pushed.contains("To " + fork.toUtf8() + '\n') && pushed.contains("\trefs/heads/" + branch.toUtf8() + ':'),
                      remote == "fork")
                << pushed.toStdString();
        }
    }
}

// With a configuration file per worktree (`extensions.worktreeConfig`), a push setting of one
// worktree, the main one included, says nothing of where another's branch goes: each is read in its
// own folder, with the shared answers or without.
TEST_F(SharedInspection, APushSettingOfOneWorktreeIsItsOwn)
{
    const QString fork = sandbox.makeBareRepository("fork.git");
    sandbox.git(fixture.repository, {"remote", "add", "fork", fork});
    const QString plain = fixture.addWorktree("plain");
    const QString own = fixture.addWorktree("own");
    sandbox.git(fixture.repository, {"config", "extensions.worktreeConfig", "true"});
    sandbox.git(fixture.repository, {"config", "--worktree", "remote.pushDefault", "fork"});
    sandbox.git(own, {"config", "--worktree", "branch.own.pushRemote", "fork"});

    const auto [shared, members] = expectSameRecords(fixture.repository, "push settings per worktree");
    ASSERT_NE(shared, nullptr);
    // A worktree with a configuration file of its own is inspected on its own anyway; one without
    // shares the answers, though not the main worktree's settings.
    EXPECT_TRUE(members.contains(plain));
    const std::pair<QString, QString> expected[]{{fixture.repository, "fork"}, {plain, "origin"}, {own, "fork"}};
    for (const auto& [path, remote] : expected) {
        SCOPED_TRACE(path.toStdString());
        const auto entries = inspector.listWorktrees(fixture.repository);
        ASSERT_TRUE(entries.has_value());
        const auto entry = std::ranges::find(*entries, path, &GitWorktreeEntry::path);
        ASSERT_NE(entry, entries->end());
        EXPECT_EQ(inspector.inspectInRepository(*entry, fixture.repository, {}, shared.get()).tracking.pushRemoteName, remote);
    }
}

// A fork's contributor: where git cannot tell the push settings, no worktree is said to push to
// origin (the project), with the shared answers or without; the inspection ends with git's failure.
TEST_F(SharedInspection, UnreadPushSettingsNameNoRemote)
{
    const QString fork = sandbox.makeBareRepository("fork.git");
    sandbox.git(fixture.repository, {"remote", "add", "fork", fork});
    sandbox.git(fixture.repository, {"config", "remote.pushDefault", "fork"});
    const QString feature = fixture.addWorktree("feature");
    const auto isPushSettingsQuery = [](const CommandInvocation& invocation) {
        return invocation.arguments.size() == 4 && invocation.arguments.at(0) == "config"
            && invocation.arguments.at(3).contains("pushdefault");
    };
    struct Case {
        const char* name;
        Result<CommandResult> answer;
        const char* said;
    };
    const Case cases[]{
        {"timed out", std::unexpected(Failure(TallowmereError::commandTimedOut("git config", 20))), "20"},
        {"failed", CommandResult{.exitCode = 3, .standardError = "error: could not lock config file"}, "could not lock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runner->setInterceptor([&](const CommandInvocation& invocation) -> std::optional<Result<CommandResult>> {
            if (isPushSettingsQuery(invocation))
                return c.answer;
            return std::nullopt;
        });
        const auto entries = inspector.listWorktrees(fixture.repository);
        ASSERT_TRUE(entries.has_value());
        EXPECT_EQ(inspector.shareRepository(*entries), nullptr);
        const Worktree worktree = inspector.inspect(fixture.entry(feature), fixture.repository, {});
        EXPECT_EQ(worktree.tracking.pushRemoteName, std::nullopt);
        EXPECT_EQ(worktree.safety, WorktreeSafety::inaccessible);
        ASSERT_TRUE(worktree.inspectionError.has_value());
        EXPECT_TRUE(worktree.inspectionError->contains(c.said)) << worktree.inspectionError->toStdString();
    }
    runner->setInterceptor({});
    EXPECT_EQ(inspector.inspect(fixture.entry(feature), fixture.repository, {}).tracking.pushRemoteName, "fork");
}

} // namespace
