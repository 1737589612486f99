#include "Services/Git/Inspection/GitRemoteTrackingReader.h"
#include "Services/Git/WorktreeRevParse.h"
#include "Support/GitWorktreeFixture.h"
#include "Support/RecordingProcessRunner.h"

#include <QDir>

#include <gtest/gtest.h>

// The inspection asks one process for what several queries answer. On every state of the
// fixture the merged queries must tell exactly what the separate ones tell.
namespace {

using namespace std::chrono_literals;

class MergedGitQueries : public ::testing::Test {
protected:
    GitWorktreeFixture fixture;
    GitSandbox& sandbox = fixture.sandbox;
    std::shared_ptr<RecordingProcessRunner> runner = std::make_shared<RecordingProcessRunner>();
    GitCommandRunner git{runner, GitSandbox::gitPath()};
    GitRemoteTrackingReader reader{git};

    std::optional<QString> query(const QString& folder, const QStringList& arguments) const
    {
        return git.optionalString(arguments, folder, 20s);
    }

    // The record as the inspection hands it to the tracking reader, HEAD asked of git.
    Worktree partlyBuilt(const QString& folder, const QList<GitRemote>& remotes) const
    {
        Worktree worktree;
        worktree.path = folder;
        worktree.remotes = remotes;
        worktree.headSHA = query(folder, {"rev-parse", "HEAD"});
        return worktree;
    }

    // Compares every merged query with its separate queries in `folder`; returns the facts.
    RemoteTrackingState expectSameFacts(const QString& folder, const std::string& state)
    {
        SCOPED_TRACE(state);
        const auto revParse = WorktreeRevParse::read(git, folder, 20s);
        const auto commonDir = query(folder, {"rev-parse", "--git-common-dir"});
        const auto gitDir = query(folder, {"rev-parse", "--absolute-git-dir"});
        const auto head = query(folder, {"rev-parse", "HEAD"});
        if (revParse) {
            EXPECT_EQ(revParse->commonDirectory, commonDir);
            EXPECT_EQ(revParse->gitDirectory, gitDir);
            EXPECT_EQ(revParse->head, head);
            const auto symbolic = query(folder, {"symbolic-ref", "--quiet", "HEAD"});
            EXPECT_EQ(revParse->headRef, symbolic.value_or("HEAD"));
        } else {
            // Only a HEAD without a commit sends the inspection to the separate queries.
            EXPECT_EQ(head, std::nullopt);
        }

        const QList<GitRemote> separateRemotes = reader.remotes(folder);
        EXPECT_EQ(reader.listedRemotes(folder), separateRemotes);

        const Worktree worktree = partlyBuilt(folder, separateRemotes);
        const RemoteTrackingState separate = reader.tracking(folder, worktree);
        const std::optional<QString> headRef = revParse ? std::optional(revParse->headRef) : std::nullopt;
        EXPECT_EQ(reader.listedTracking(folder, worktree, headRef), separate);
        return separate;
    }
};

TEST_F(MergedGitQueries, TrackingStatesOfLinkedWorktrees)
{
    const QString ahead = fixture.addTrackingWorktree("ahead", 2);
    const QString behind = fixture.addTrackingWorktree("behind", 0, 2);
    const QString both = fixture.addTrackingWorktree("both", 1, 1);
    const QString pushed = fixture.addTrackingWorktree("pushed");
    const QString gone = fixture.addGoneWorktree("gone");
    const QString detached = fixture.addDetachedWorktree("detached");
    const QString fresh = fixture.addWorktree("fresh");
    const QString agent = fixture.addAgentWorktree("agent");

    EXPECT_EQ(expectSameFacts(fixture.repository, "main").upstreamBranch, "origin/main");
    EXPECT_EQ(expectSameFacts(ahead, "ahead").ahead, 2);
    EXPECT_EQ(expectSameFacts(behind, "behind").behind, 2);
    const RemoteTrackingState diverged = expectSameFacts(both, "ahead and behind");
    EXPECT_EQ(std::pair(diverged.ahead, diverged.behind), std::pair(1, 1));
    EXPECT_TRUE(expectSameFacts(pushed, "pushed").headIsRemotelyPreserved);
    const RemoteTrackingState upstreamGone = expectSameFacts(gone, "gone upstream");
    EXPECT_EQ(upstreamGone.upstreamBranch, std::nullopt);
    EXPECT_EQ(upstreamGone.unpushedCommitCount, 2);
    const RemoteTrackingState atDefault = expectSameFacts(detached, "detached");
    EXPECT_TRUE(atDefault.reachableFromDefaultBranch);
    EXPECT_EQ(atDefault.upstreamBranch, std::nullopt);
    EXPECT_EQ(expectSameFacts(fresh, "no upstream").uniqueCommitCount, 0);
    // Without an upstream the unpushed commits are those no remote holds, not those the base lacks.
    const QString stacked = fixture.addWorktree("stacked", "pushed");
    fixture.commit(stacked);
    const RemoteTrackingState onPushed = expectSameFacts(stacked, "stacked on a pushed branch");
    EXPECT_EQ(onPushed.uniqueCommitCount, 2);
    EXPECT_EQ(onPushed.unpushedCommitCount, 1);
    EXPECT_EQ(expectSameFacts(pushed, "pushed").unpushedCommitCount, std::nullopt);
    expectSameFacts(agent, "agent");

    // A branch whose upstream is a local branch.
    sandbox.git(fresh, {"branch", "--quiet", "--set-upstream-to", "main"});
    fixture.commit(fresh);
    EXPECT_EQ(expectSameFacts(fresh, "local upstream").upstreamBranch, "main");
}

TEST_F(MergedGitQueries, RemotesAndTheirURLs)
{
    const QString repo = fixture.repository;
    const QString feature = fixture.addWorktreeTrackingFork("feature");
    sandbox.git(repo, {"remote", "set-url", "--push", "fork", "https://user:token@example.com/fork.git"});

    RemoteTrackingState state = expectSameFacts(feature, "fork and origin");
    EXPECT_EQ(state.remoteName, "origin");
    EXPECT_EQ(state.upstreamBranch, "fork/feature");
    EXPECT_EQ(reader.listedRemotes(feature).at(0).pushURL, "https://user:token@example.com/fork.git");

    // Fork and upstream: fork, listed first, decides; it has no symbolic HEAD, only master.
    sandbox.git(repo, {"remote", "rename", "origin", "upstream"});
    state = expectSameFacts(feature, "fork and upstream");
    EXPECT_EQ(state.remoteName, "fork");
    EXPECT_EQ(state.defaultBranch, "master");

    // Several URLs, pushInsteadOf, a remote configured without any URL (git takes its name),
    // one with only a push URL, and an empty URL.
    sandbox.git(repo, {"config", "--add", "remote.fork.url", "/second/fork.git"});
    sandbox.git(repo, {"config", "url.ssh://rewritten/.pushInsteadOf", "https://mirror.example/"});
    sandbox.git(repo, {"remote", "add", "mirror", "https://mirror.example/x.git"});
    sandbox.git(repo, {"config", "remote.nourl.fetch", "+refs/heads/*:refs/remotes/nourl/*"});
    sandbox.git(repo, {"config", "remote.onlypush.pushurl", "/push/only.git"});
    sandbox.git(repo, {"config", "remote.empty.url", ""});
    expectSameFacts(feature, "odd remotes");
    const QList<GitRemote> remotes = reader.remotes(feature);
    ASSERT_EQ(remotes.size(), 6);
    EXPECT_EQ(remotes.at(2), (GitRemote{"mirror", "https://mirror.example/x.git", "ssh://rewritten/x.git"}));
    EXPECT_EQ(remotes.at(3), (GitRemote{"nourl", "nourl", "nourl"}));

    // The remote's symbolic HEAD names a branch that is gone (renamed on the server, then pruned
    // here): it names no default branch, and the remote-tracking "main" is taken as for no HEAD.
    sandbox.git(repo, {"remote", "rename", "upstream", "origin"});
    sandbox.git(repo, {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/vanished"});
    EXPECT_EQ(expectSameFacts(feature, "dangling remote HEAD").defaultBranch, "main");
    sandbox.git(repo, {"symbolic-ref", "--delete", "refs/remotes/origin/HEAD"});
    EXPECT_EQ(expectSameFacts(feature, "no remote HEAD").defaultBranch, "main");
}

TEST_F(MergedGitQueries, RepositoriesWithoutRemotesOrCommits)
{
    const QString local = sandbox.makeRepository("local");
    sandbox.git(local, {"switch", "--quiet", "-c", "topic"});
    fixture.commit(local, 2);
    EXPECT_EQ(expectSameFacts(local, "no remote, main").baseRef, "main");
    sandbox.git(local, {"branch", "--quiet", "-m", "main", "master"});
    EXPECT_EQ(expectSameFacts(local, "no remote, master").baseRef, "master");
    sandbox.git(local, {"branch", "--quiet", "-m", "master", "trunk"});
    EXPECT_EQ(expectSameFacts(local, "no remote, no base"), RemoteTrackingState{});

    // An unborn branch, and a clone of an empty repository whose branch has an upstream
    // configured before anything exists.
    sandbox.git(fixture.repository, {"switch", "--quiet", "--orphan", "unborn"});
    EXPECT_EQ(expectSameFacts(fixture.repository, "unborn").baseRef, "main");
    const QString empty = sandbox.makeBareRepository("empty.git");
    sandbox.git(sandbox.path(), {"clone", "--quiet", "--", empty, "empty-clone"});
    expectSameFacts(sandbox.filePath("empty-clone"), "clone of an empty repository");
}

TEST(MergedGitQueryParsing, TrackTexts)
{
    const std::pair<QString, std::optional<std::pair<int, int>>> cases[]{
        {"", std::pair{0, 0}},
        {"ahead 2", std::pair{0, 2}},
        {"behind 3", std::pair{3, 0}},
        {"ahead 2, behind 3", std::pair{3, 2}},
        {"gone", std::nullopt},
        {"behind 3, ahead 2", std::nullopt},
        {"ahead 2, ahead 2", std::nullopt},
        {"ahead -1", std::nullopt},
        {"ahead x", std::nullopt},
        {"ahead 99999999999", std::nullopt},
        {"ahead 1, behind 2, ahead 3", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(GitRemoteTrackingReader::parseTrack(text), expected) << text.toStdString();
}

} // namespace
