#include "Services/Git/Inspection/GitRemoteTrackingReader.h"
#include "Support/FakeProcessRunner.h"
#include "Support/GitWorktreeFixture.h"
#include "Support/RecordingProcessRunner.h"

#include <gtest/gtest.h>

namespace {

using Reader = GitRemoteTrackingReader;

class RemoteTrackingWithGit : public ::testing::Test {
protected:
    GitWorktreeFixture fixture;
    std::shared_ptr<RecordingProcessRunner> runner = std::make_shared<RecordingProcessRunner>();
    Reader reader{GitCommandRunner(runner, GitSandbox::gitPath())};

    // The record as the inspection hands it over: remotes read, HEAD from git.
    Worktree partlyBuilt(const QString& folder) const
    {
        Worktree worktree;
        worktree.path = folder;
        worktree.remotes = reader.remotes(folder);
        worktree.headSHA = fixture.sandbox.revision(folder);
        return worktree;
    }
    RemoteTrackingState tracking(const QString& folder) const { return reader.tracking(folder, partlyBuilt(folder)); }
};

TEST(RemoteTrackingParsing, BehindAheadCounts)
{
    const std::pair<QString, std::optional<std::pair<int, int>>> cases[]{
        {"3\t5", std::pair{3, 5}},
        {"0 0", std::pair{0, 0}},
        {"+3  \t -5", std::pair{3, -5}},
        {"7", std::nullopt},
        {"1\t2\t3", std::nullopt},
        {"x\ty", std::nullopt},
        {"3\tfive\t5", std::pair{3, 5}}, // pieces that are not numbers are dropped
        {"99999999999\t1", std::nullopt}, // an overflowing count does not parse
        {"", std::nullopt},
    };
    for (const auto& [output, expected] : cases)
        EXPECT_EQ(Reader::parseBehindAhead(output), expected) << output.toStdString();
}

TEST(RemoteTrackingParsing, WholeNumbers)
{
    const std::pair<QString, std::optional<int>> cases[]{
        {"0", 0},       {"42", 42},           {"+7", 7},         {"-2", -2},          {"2147483647", 2147483647},
        {"2147483648", std::nullopt},         {"", std::nullopt}, {"+", std::nullopt}, {"4 2", std::nullopt},
        {"0x10", std::nullopt},               {"12a", std::nullopt}, {"١٢", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Reader::parseWholeNumber(text), expected) << text.toStdString();
}

TEST(RemoteTrackingParsing, DefaultBranchLosesOnlyALeadingRemoteName)
{
    const std::tuple<QString, QString, QString> cases[]{
        {"origin/main", "origin", "main"},
        {"refs/remotes/origin/main", "origin", "main"},
        {"refs/heads/main", "origin", "main"},
        // A remote "o" whose default branch is "foo/bar": the inner "o/" belongs to the branch.
        {"o/foo/bar", "o", "foo/bar"},
        {"origin/release/origin/x", "origin", "release/origin/x"},
        {"main", "origin", "main"},
    };
    for (const auto& [symbolicHead, remote, expected] : cases)
        EXPECT_EQ(Reader::branchFromRemoteHead(symbolicHead, remote), expected) << symbolicHead.toStdString();
}

TEST_F(RemoteTrackingWithGit, RemotesInGitsOrderWithTheirURLs)
{
    const QString repo = fixture.repository;
    fixture.sandbox.git(repo, {"remote", "add", "fork", "/somewhere/fork.git"});
    fixture.sandbox.git(repo, {"remote", "set-url", "--push", "fork", "https://user:token@example.com/fork.git"});
    runner->clear();

    const QList<GitRemote> remotes = reader.remotes(repo);
    ASSERT_EQ(remotes.size(), 2);
    EXPECT_EQ(remotes[0], (GitRemote{"fork", "/somewhere/fork.git", "https://user:token@example.com/fork.git"}));
    EXPECT_EQ(remotes[1], (GitRemote{"origin", fixture.remote, fixture.remote}));
    // One listing, then the fetch URL before the push URL of each remote.
    EXPECT_EQ(runner->argumentLists(), (QList<QStringList>{{"remote"},
                                                           {"remote", "get-url", "--", "fork"},
                                                           {"remote", "get-url", "--push", "--", "fork"},
                                                           {"remote", "get-url", "--", "origin"},
                                                           {"remote", "get-url", "--push", "--", "origin"}}));
    for (const CommandInvocation& invocation : runner->invocations()) {
        EXPECT_EQ(invocation.currentDirectory, repo);
        EXPECT_EQ(invocation.timeout, Seconds(20));
    }
}

TEST(RemoteTracking, URLQueriesThatFail)
{
    auto fake = std::make_shared<FakeProcessRunner>();
    fake->stub({"remote"}, "a\n\nb\n");
    fake->stub({"remote", "get-url", "--", "a"}, "https://a.example/x.git\n");
    fake->stub({"remote", "get-url", "--push", "--", "a"}, {}, "error", 2);
    fake->stub({"remote", "get-url", "--", "b"}, {}, "error", 2);
    fake->stub({"remote", "get-url", "--push", "--", "b"}, "   \n");
    const Reader reader(GitCommandRunner(fake, "/usr/bin/git"));
    EXPECT_EQ(reader.remotes("/repo"), (QList<GitRemote>{{"a", "https://a.example/x.git", "https://a.example/x.git"},
                                                         {"b", "", ""}}));

    auto silent = std::make_shared<FakeProcessRunner>();
    silent->stub({"remote"}, {}, "fatal: not a git repository", 128);
    EXPECT_TRUE(Reader(GitCommandRunner(silent, "/usr/bin/git")).remotes("/repo").isEmpty());
}

TEST_F(RemoteTrackingWithGit, UpstreamAheadAndBehind)
{
    const QString feature = fixture.addTrackingWorktree("feature", 2, 1);
    const RemoteTrackingState state = tracking(feature);
    EXPECT_EQ(state.remoteName, "origin");
    EXPECT_EQ(state.upstreamBranch, "origin/feature");
    EXPECT_EQ(state.ahead, 2);
    EXPECT_EQ(state.behind, 1);
    EXPECT_FALSE(state.headIsRemotelyPreserved);
    EXPECT_FALSE(state.reachableFromDefaultBranch);
    EXPECT_EQ(state.defaultBranch, "main");
    EXPECT_EQ(state.baseRef, "origin/main");
    EXPECT_EQ(state.uniqueCommitCount, 3); // one pushed commit kept, two more
}

TEST_F(RemoteTrackingWithGit, PushedBranchAndBranchAtTheDefaultTip)
{
    const QString pushed = fixture.addTrackingWorktree("pushed");
    RemoteTrackingState expected;
    expected.remoteName = "origin";
    expected.upstreamBranch = "origin/pushed";
    expected.headIsRemotelyPreserved = true;
    expected.defaultBranch = "main";
    expected.baseRef = "origin/main";
    expected.uniqueCommitCount = 1;
    EXPECT_EQ(tracking(pushed), expected);

    // HEAD equal to origin/main, no upstream: counts are not taken, the rest still is.
    const QString fresh = fixture.addWorktree("fresh");
    runner->clear();
    const RemoteTrackingState state = tracking(fresh);
    expected.upstreamBranch = std::nullopt;
    expected.reachableFromDefaultBranch = true;
    expected.uniqueCommitCount = 0;
    EXPECT_EQ(state, expected);
    for (const QStringList& arguments : runner->argumentLists())
        EXPECT_FALSE(arguments.contains("--left-right")) << arguments.join(' ').toStdString();
}

TEST_F(RemoteTrackingWithGit, ChosenRemoteDecidesTheBaseEvenWhenTheUpstreamIsElsewhere)
{
    const QString fork = fixture.sandbox.makeBareRepository("fork.git");
    fixture.sandbox.git(fixture.repository, {"remote", "add", "fork", fork});
    const QString feature = fixture.addWorktree("feature");
    fixture.commit(feature);
    fixture.sandbox.git(feature, {"push", "--quiet", "--set-upstream", "fork", "feature"});
    fixture.commit(feature);

    const RemoteTrackingState state = tracking(feature);
    EXPECT_EQ(state.remoteName, "origin"); // listed second, chosen by name
    EXPECT_EQ(state.upstreamBranch, "fork/feature");
    EXPECT_EQ(state.ahead, 1);
    EXPECT_FALSE(state.headIsRemotelyPreserved);
    EXPECT_EQ(state.baseRef, "origin/main");
    EXPECT_EQ(state.uniqueCommitCount, 2);

    // Without origin, the first listed remote is chosen.
    fixture.sandbox.git(fixture.repository, {"remote", "rename", "origin", "upstream"});
    const RemoteTrackingState renamed = tracking(feature);
    EXPECT_EQ(renamed.remoteName, "fork");
    // fork has no symbolic HEAD and only the branch feature: no default branch, local base.
    EXPECT_EQ(renamed.defaultBranch, std::nullopt);
    EXPECT_EQ(renamed.baseRef, "main");
    EXPECT_FALSE(renamed.reachableFromDefaultBranch);
    EXPECT_EQ(renamed.uniqueCommitCount, 2);
}

TEST_F(RemoteTrackingWithGit, DefaultBranchWithoutASymbolicHead)
{
    GitSandbox& sandbox = fixture.sandbox;
    const QString repo = fixture.repository;
    const QString other = sandbox.makeBareRepository("other.git");
    sandbox.git(repo, {"remote", "add", "other", other});
    sandbox.git(repo, {"push", "--quiet", "other", "main:master"});
    EXPECT_EQ(reader.defaultBranch(repo, "other"), "master");
    sandbox.git(repo, {"push", "--quiet", "other", "main:main"});
    EXPECT_EQ(reader.defaultBranch(repo, "other"), "main");
    EXPECT_EQ(reader.defaultBranch(repo, "nowhere"), std::nullopt);

    // A remote named "o" whose symbolic HEAD names its branch "foo/bar".
    sandbox.git(repo, {"remote", "add", "o", other});
    sandbox.git(repo, {"push", "--quiet", "o", "main:foo/bar"});
    sandbox.git(repo, {"symbolic-ref", "refs/remotes/o/HEAD", "refs/remotes/o/foo/bar"});
    EXPECT_EQ(reader.defaultBranch(repo, "o"), "foo/bar");
}

TEST_F(RemoteTrackingWithGit, NoRemotesFallsBackToLocalBranches)
{
    GitSandbox& sandbox = fixture.sandbox;
    const QString onMain = sandbox.makeRepository("on-main");
    sandbox.git(onMain, {"switch", "--quiet", "-c", "topic"});
    fixture.commit(onMain, 2);
    RemoteTrackingState expected;
    expected.baseRef = "main";
    expected.uniqueCommitCount = 2;
    EXPECT_TRUE(reader.remotes(onMain).isEmpty());
    EXPECT_EQ(tracking(onMain), expected);

    sandbox.git(onMain, {"branch", "--quiet", "-m", "main", "master"});
    expected.baseRef = "master";
    EXPECT_EQ(tracking(onMain), expected);

    sandbox.git(onMain, {"branch", "--quiet", "-m", "master", "trunk"});
    const Worktree worktree = partlyBuilt(onMain);
    runner->clear();
    EXPECT_EQ(reader.tracking(onMain, worktree), RemoteTrackingState{});
    // The two local probes; no count without a base.
    EXPECT_EQ(runner->argumentLists().size(), 2);
}

TEST_F(RemoteTrackingWithGit, WithoutHeadOnlyTheLocalBaseCounts)
{
    // An unborn branch: HEAD names no commit yet.
    fixture.sandbox.git(fixture.repository, {"switch", "--quiet", "--orphan", "unborn"});
    Worktree worktree;
    worktree.remotes = reader.remotes(fixture.repository);
    runner->clear();
    const RemoteTrackingState state = reader.tracking(fixture.repository, worktree);
    EXPECT_EQ(state.remoteName, "origin");
    EXPECT_EQ(state.upstreamBranch, std::nullopt);
    EXPECT_EQ(state.defaultBranch, "main");
    EXPECT_EQ(state.baseRef, "main"); // the local branch, though the remote's default is known
    EXPECT_EQ(state.uniqueCommitCount, std::nullopt);
    EXPECT_FALSE(state.headIsRemotelyPreserved);
    EXPECT_FALSE(state.reachableFromDefaultBranch);
    for (const QStringList& arguments : runner->argumentLists()) {
        EXPECT_FALSE(arguments.contains("--contains"));
        EXPECT_FALSE(arguments.contains("--is-ancestor"));
    }
}

TEST(RemoteTracking, UnreadableOutputsLeaveTheirValuesOnly)
{
    auto fake = std::make_shared<FakeProcessRunner>();
    fake->stub({"rev-parse", "--abbrev-ref", "--symbolic-full-name", "@{upstream}"}, "origin/topic\n");
    fake->stub({"rev-list", "--left-right", "--count", "origin/topic...HEAD"}, "1\t2\t3\n");
    fake->stub({"symbolic-ref", "--quiet", "refs/remotes/origin/HEAD"}, "refs/remotes/origin/main\n");
    fake->stub({"show-ref", "--verify", "--quiet", "refs/remotes/origin/main"});
    fake->stub({"branch", "-r", "--contains", "abc"}, " \n\t\n");
    fake->stub({"merge-base", "--is-ancestor", "abc", "refs/remotes/origin/main"}, {}, {}, 1);
    fake->stub({"rev-list", "--count", "refs/remotes/origin/main..HEAD"}, "many\n");
    Worktree worktree;
    worktree.remotes = {{"origin", "u", "u"}};
    worktree.headSHA = "abc";

    RemoteTrackingState expected;
    expected.remoteName = "origin";
    expected.upstreamBranch = "origin/topic";
    expected.defaultBranch = "main";
    expected.baseRef = "origin/main";
    EXPECT_EQ(Reader(GitCommandRunner(fake, "/usr/bin/git")).tracking("/w", worktree), expected);
}

} // namespace
