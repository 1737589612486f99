#include "Services/Cleanup/DraftPullRequest/PullRequestTarget.h"
#include "Services/GitHub/GitHubCLIService.h"
#include "Support/CleanupRunFixture.h"
#include "Support/GitHubForge.h"
#include "Support/RecoveryBranch.h"
#include "Support/RowName.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

// A pull request whose commits the host rewrote before it was squash-merged and its branch deleted,
// over real git with the project and a fork at GitHub's addresses and a gh that lists a pull
// request's commits as gh does: the draft is withheld where merged work holds HEAD, however the
// host renamed its commits, and opens for new work on top.
namespace CleanupRunRewrittenPullRequest {

// Longer than the 72 characters the host shows of a first line: gh gives it cut, the rest in the body.
const QString secondSubject =
    "Add the second file, which holds what the first one leaves out, and say why it is needed";

// `commit` of the repository `directory` as gh lists the commits of a pull request.
FakeGitHubCLI::ListedCommit listedByGh(const CleanupRunFixture& f, const QString& directory, const QString& commit)
{
    const QList<QByteArray> fields =
        f.git(directory, {"log", "-1", "--format=%an%x00%ae%x00%at%x00%s%x00%b", commit}).split('\0');
    if (fields.size() != 5) {
        ADD_FAILURE() << "git log printed " << fields.size() << " fields";
        return {};
    }
    return {.oid = commit,
            .authorName = QString::fromUtf8(fields[0]),
            .authorEmail = QString::fromUtf8(fields[1]),
            .authoredDate = QDateTime::fromSecsSinceEpoch(fields[2].toLongLong(), Qt::UTC).toString(Qt::ISODate),
            .subject = QString::fromUtf8(fields[3]),
            .body = QString::fromUtf8(fields[4]).trimmed()};
}

// gh lists the fork's branch feature as the project's merged pull request #7, last at `last`,
// holding `listed`.
void mergedFromTheFork(const GitHubForge& forge, const QString& last, const QList<FakeGitHubCLI::ListedCommit>& listed)
{
    QByteArray merged = FakeGitHubCLI::fromOwner(FakeGitHubCLI::mergedPullRequestItem(7, "feature", last), "dev");
    merged.replace("https://github.com/octo/project/", "https://github.com/" + GitHubForge::project.toUtf8() + "/");
    forge.gh.answerIn(GitHubForge::project, "pr-list", {FakeGitHubCLI::list({merged})}, "feature");
    forge.gh.keepCommits(GitHubForge::project, 7, listed);
}

// Every ref of the repository, and what FETCH_HEAD says (nothing where there is none).
QByteArray refsAndFetchHead(const CleanupRunFixture& f)
{
    QFile fetchHead(f.repository + "/.git/FETCH_HEAD");
    return f.git(f.repository, {"for-each-ref", "--format=%(refname) %(objectname)"}) + "FETCH_HEAD: "
        + (fetchHead.open(QIODevice::ReadOnly) ? fetchHead.readAll() : QByteArray());
}

// The branch, two commits pushed to the fork, was proposed to the project as #7. Meanwhile the
// project's main gained a commit. Then the host rewrote the branch: "Update branch" rebased its
// commits onto the project's main, or a maintainer squashed them into one; #7 was squash-merged
// and the branch deleted. HEAD is neither among nor beneath the commits gh lists for #7 (nor
// beneath the rewritten head where a fetch brought it here), and its work is merged all the
// same: the draft is withheld where merging HEAD into the project's main changes
// nothing. That main is the project's as it is now: where the clone has not fetched since, its
// commits are brought here without moving a ref. A new commit on top still gets its draft. The
// repository's own merge driver, which would take the project's side of a file both changed,
// never runs.
enum class HostRewrite { updateBranch, updateBranchFetchedHere, maintainersSquash };
struct RewrittenCase {
    const char* name;
    HostRewrite rewrite;
    bool newWorkOnTop;
    bool opens;
};
void PrintTo(const RewrittenCase& value, std::ostream* out)
{
    *out << value.name;
}

const RewrittenCase rewrittenCases[]{
    {"rebased by Update branch, then squash-merged", HostRewrite::updateBranch, false, false},
    {"rebased by Update branch, and a new commit on top", HostRewrite::updateBranch, true, true},
    {"rebased by Update branch, its new head fetched here", HostRewrite::updateBranchFetchedHere, false, false},
    {"rebased by Update branch, fetched, and a new commit on top", HostRewrite::updateBranchFetchedHere, true, true},
    {"squashed by a maintainer, the merge fetched here", HostRewrite::maintainersSquash, false, false},
    {"squashed by a maintainer, fetched, and a new commit on top", HostRewrite::maintainersSquash, true, true},
};

class RewrittenOnTheHost : public ::testing::TestWithParam<RewrittenCase> {};

TEST_P(RewrittenOnTheHost, AMergedPullRequestHoldsHeadWhateverNamesTheHostGaveItsCommits)
{
    const RewrittenCase& c = GetParam();
    SCOPED_TRACE(c.name);
    CleanupRunFixture f;
    GitHubForge forge;
    forge.forkPushedByDefault(f.sandbox, f.repository);
    f.useGitHubService(std::make_shared<GitHubCLIService>(f.runner, forge.gh.executablePath()));
    const QString marker = f.sandbox.filePath("merge-driver-ran");
    f.git(f.repository, {"config", "merge.theirs.driver", "touch '" + marker + "'; exit 0"});
    f.sandbox.writeFile(f.repository, ".git/info/attributes", "* merge=theirs\n");

    f.write("first.txt", "first\n");
    f.git(f.worktree, {"add", "first.txt"});
    f.git(f.worktree, {"commit", "--quiet", "-m", "Add the first file"});
    f.write("second.txt", "second\n");
    f.git(f.worktree, {"add", "second.txt"});
    f.git(f.worktree, {"commit", "--quiet", "-m", secondSubject, "-m", "The first one leaves it out."});
    f.git(f.worktree, {"push", "--quiet", "fork", "feature"});

    // The host, as a clone of the project that reaches the fork too.
    const QString host = f.sandbox.filePath("host");
    f.git(f.sandbox.path(), {"clone", "--quiet", forge.path(GitHubForge::project), host});
    f.git(host, {"remote", "add", "fork", forge.path(GitHubForge::fork)});
    f.git(host, {"fetch", "--quiet", "fork"});
    f.sandbox.commitFile(host, "news.txt", "news\n", "Add the news");
    f.git(host, {"push", "--quiet", "origin", "main"});
    f.git(host, {"switch", "--quiet", "-c", "feature", "fork/feature"});
    if (c.rewrite == HostRewrite::maintainersSquash) {
        f.git(host, {"reset", "--quiet", "--soft", "HEAD~2"});
        f.git(host, {"commit", "--quiet", "-m", "Add the first and second files"});
    } else {
        f.git(host, {"rebase", "--quiet", "origin/main"});
    }
    f.git(host, {"push", "--quiet", "--force", "fork", "feature"});
    QList<FakeGitHubCLI::ListedCommit> listed;
    for (const QByteArray& commit : f.git(host, {"rev-list", "--reverse", "feature", "--not", "origin/main"}).split('\n'))
        if (!commit.isEmpty())
            listed.append(listedByGh(f, host, QString::fromUtf8(commit)));
    const QString last = f.head(host);
    if (c.rewrite == HostRewrite::updateBranchFetchedHere)
        f.git(f.repository, {"fetch", "--quiet", "fork"});
    f.git(host, {"switch", "--quiet", "main"});
    f.git(host, {"merge", "--quiet", "--squash", "feature"});
    f.git(host, {"commit", "--quiet", "-m", "Add the first and second files (#7)"});
    f.git(host, {"push", "--quiet", "origin", "main"});
    f.git(host, {"push", "--quiet", "fork", "--delete", "feature"});
    if (c.rewrite == HostRewrite::maintainersSquash)
        f.git(f.repository, {"fetch", "--quiet", "origin"});
    ASSERT_EQ(f.git(f.worktree, {"merge-base", "--is-ancestor", "HEAD", last}, c.rewrite == HostRewrite::updateBranchFetchedHere ? 1 : 128), "");

    if (c.newWorkOnTop) {
        // The project added a file of that name too: only a driver taking its side would hide the change.
        f.write("news.txt", "my own news\n");
        f.git(f.worktree, {"add", "news.txt"});
        f.git(f.worktree, {"commit", "--quiet", "-m", "Add my own news"});
    }
    mergedFromTheFork(forge, last, listed);
    f.writeWork();

    const QByteArray refs = refsAndFetchHead(f);

    const CleanupPreflightReport review = f.coordinator->preflight(f.reviewed(), true, {.opensDraft = true});

    ASSERT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
    EXPECT_EQ(review.pullRequestWithheld, c.opens ? std::nullopt : std::optional(PullRequestTarget::mergedText(7)));
    // The project's main as it is now was asked for, and where it was missing here, brought
    // without moving a ref.
    EXPECT_EQ(refsAndFetchHead(f), refs);

    const CleanupReceipt receipt = f.execute(f.plan());

    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or("").toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    EXPECT_EQ(f.git(forge.path(GitHubForge::fork), {"rev-parse", "refs/heads/" + branch}).trimmed(),
              receipt.preservedCommitSHA.value_or("").toUtf8());
    QStringList created;
    for (const FakeGitHubCLI::Call& call : forge.gh.calls())
        if (call.command == "pr-create")
            created.append(call.repository);
    EXPECT_EQ(created, c.opens ? QStringList{GitHubForge::project} : QStringList{});
    EXPECT_EQ(receipt.pullRequestURL.has_value(), c.opens);
    EXPECT_FALSE(QFileInfo::exists(marker));
}

INSTANTIATE_TEST_SUITE_P(CleanupRunDraftPullRequest, RewrittenOnTheHost, ::testing::ValuesIn(rewrittenCases),
                         [](const auto& info) { return rowName(info.param.name); });

// A commit of the file `name` in the worktree.
void commitInTheWorktree(const CleanupRunFixture& f, const QString& name, const QByteArray& content, const QString& subject)
{
    f.write(name, content);
    f.git(f.worktree, {"add", name});
    f.git(f.worktree, {"commit", "--quiet", "-m", subject});
}

// The branch's commit "Add the first file", pushed to the fork, was squash-merged into the project
// as #7 and its branch deleted; the user went on on the same branch. What the worktree's commit
// holds decides, not its author, date and subject, which `git commit --amend --no-edit -a` keeps
// with new content: amended with new content, it gets its draft; reworded with its content
// unchanged, its work is merged already. Whether or not the clone fetched the project since.
struct AfterTheMergeCase {
    const char* name;
    bool fetched;
    bool newContent;
    bool opens;
};
void PrintTo(const AfterTheMergeCase& value, std::ostream* out)
{
    *out << value.name;
}

const AfterTheMergeCase afterTheMergeCases[]{
    {"amended with new content, the project fetched", true, true, true},
    {"amended with new content, not fetched since", false, true, true},
    {"reworded, its content unchanged, not fetched since", false, false, false},
};

class AmendedAfterASquashMerge : public ::testing::TestWithParam<AfterTheMergeCase> {};

TEST_P(AmendedAfterASquashMerge, TheCommitsContentDecidesNotItsStamps)
{
    const AfterTheMergeCase& c = GetParam();
    SCOPED_TRACE(c.name);
    CleanupRunFixture f;
    GitHubForge forge;
    forge.forkPushedByDefault(f.sandbox, f.repository);
    f.useGitHubService(std::make_shared<GitHubCLIService>(f.runner, forge.gh.executablePath()));
    commitInTheWorktree(f, "first.txt", "first\n", "Add the first file");
    f.git(f.worktree, {"push", "--quiet", "fork", "feature"});
    const QString proposed = f.head(f.worktree);

    const QString host = f.sandbox.filePath("host");
    f.git(f.sandbox.path(), {"clone", "--quiet", forge.path(GitHubForge::project), host});
    f.git(host, {"fetch", "--quiet", forge.path(GitHubForge::fork), "feature"});
    f.git(host, {"merge", "--quiet", "--squash", "FETCH_HEAD"});
    f.git(host, {"commit", "--quiet", "-m", "Add the first file (#7)"});
    f.git(host, {"push", "--quiet", "origin", "main"});
    f.git(forge.path(GitHubForge::fork), {"branch", "--quiet", "--delete", "--force", "feature"});
    if (c.fetched)
        f.git(f.repository, {"fetch", "--quiet", "origin"});

    if (c.newContent) {
        f.write("first.txt", "first, and what came after\n");
        f.git(f.worktree, {"commit", "--quiet", "--amend", "--no-edit", "-a"});
    } else {
        f.git(f.worktree, {"commit", "--quiet", "--amend", "-m", "Add the first file, which the second needs"});
    }
    ASSERT_NE(f.head(f.worktree), proposed);
    mergedFromTheFork(forge, proposed, QList{listedByGh(f, f.worktree, proposed)});
    f.writeWork();
    const QByteArray refs = refsAndFetchHead(f);
    const std::optional<QString> withheld = c.opens ? std::nullopt : std::optional(PullRequestTarget::mergedText(7));

    const CleanupPreflightReport review = f.coordinator->preflight(f.reviewed(), true, {.opensDraft = true});

    ASSERT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
    EXPECT_EQ(review.pullRequestWithheld, withheld);
    EXPECT_EQ(refsAndFetchHead(f), refs);

    const CleanupReceipt receipt = f.execute(f.plan());

    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or("").toStdString();
    EXPECT_EQ(receipt.pullRequestURL.has_value(), c.opens);
    EXPECT_EQ(receipt.pullRequestWithheld, withheld);
    EXPECT_EQ(f.git(forge.path(GitHubForge::fork), {"rev-parse", "refs/heads/" + branch}).trimmed(),
              receipt.preservedCommitSHA.value_or("").toUtf8());
}

INSTANTIATE_TEST_SUITE_P(CleanupRunDraftPullRequest, AmendedAfterASquashMerge, ::testing::ValuesIn(afterTheMergeCases),
                         [](const auto& info) { return rowName(info.param.name); });

// A maintainer squashed the branch's two commits into one on the host, keeping the first one's
// author, date and subject, merged #7 with a merge commit and deleted the branch. The clone has
// not fetched since, as most users who just want to clean up have not: the project's main here
// predates the merge, and only one of HEAD's commits matches the one gh lists, by its stamps. The
// main the remote holds now tells: its commits are brought here, by the branch's name alone, with
// no ref moved and no FETCH_HEAD written, and the wait says what it waits for. Where the project
// cannot be reached, the draft is withheld, saying why.
enum class ProjectNow { fetched, notFetched, notFetchedNewWorkOnTop, unreachable };
struct SquashedOnTheHostCase {
    const char* name;
    ProjectNow project;
};
void PrintTo(const SquashedOnTheHostCase& value, std::ostream* out)
{
    *out << value.name;
}

const SquashedOnTheHostCase squashedOnTheHostCases[]{
    {"the merge fetched here", ProjectNow::fetched},
    {"not fetched since", ProjectNow::notFetched},
    {"not fetched since, a new commit on top", ProjectNow::notFetchedNewWorkOnTop},
    {"the project cannot be reached", ProjectNow::unreachable},
};

class SquashedAndMergedOnTheHost : public ::testing::TestWithParam<SquashedOnTheHostCase> {};

TEST_P(SquashedAndMergedOnTheHost, TheBaseIsAskedAsTheRemoteHoldsItNow)
{
    const SquashedOnTheHostCase& c = GetParam();
    SCOPED_TRACE(c.name);
    CleanupRunFixture f;
    GitHubForge forge;
    forge.forkPushedByDefault(f.sandbox, f.repository);
    f.useGitHubService(std::make_shared<GitHubCLIService>(f.runner, forge.gh.executablePath()));
    commitInTheWorktree(f, "first.txt", "first\n", "Add the first file");
    const QString first = f.head(f.worktree);
    commitInTheWorktree(f, "second.txt", "second\n", secondSubject);
    f.git(f.worktree, {"push", "--quiet", "fork", "feature"});

    const QString host = f.sandbox.filePath("host");
    f.git(f.sandbox.path(), {"clone", "--quiet", forge.path(GitHubForge::project), host});
    f.git(host, {"fetch", "--quiet", forge.path(GitHubForge::fork), "feature"});
    f.git(host, {"switch", "--quiet", "-c", "feature", "FETCH_HEAD"});
    f.git(host, {"reset", "--quiet", "--soft", "HEAD~2"});
    f.git(host, {"commit", "--quiet", "-C", first});
    const QString squashed = f.head(host);
    f.git(host, {"push", "--quiet", "--force", forge.path(GitHubForge::fork), "feature"});
    f.git(host, {"switch", "--quiet", "main"});
    f.git(host, {"merge", "--quiet", "--no-ff", "-m", "Merge pull request #7 from dev/feature", "feature"});
    f.git(host, {"push", "--quiet", "origin", "main"});
    f.git(forge.path(GitHubForge::fork), {"branch", "--quiet", "--delete", "--force", "feature"});
    if (c.project == ProjectNow::fetched)
        f.git(f.repository, {"fetch", "--quiet", "origin"});
    if (c.project == ProjectNow::notFetchedNewWorkOnTop) {
        f.write("third.txt", "third\n");
        f.git(f.worktree, {"add", "third.txt"});
        f.git(f.worktree, {"commit", "--quiet", "-m", "Add the third file"});
    }
    mergedFromTheFork(forge, squashed, QList{listedByGh(f, host, squashed)});
    f.writeWork();
    const QString project = forge.path(GitHubForge::project);
    if (c.project == ProjectNow::unreachable) {
        ASSERT_TRUE(QDir().rename(project, project + ".away"));
    }
    const QByteArray refs = refsAndFetchHead(f);
    QStringList waits;
    std::mutex waitsMutex;
    const auto waitingFor = [&](const QString& text) {
        std::lock_guard lock(waitsMutex);
        waits.append(text);
    };

    const CleanupPreflightReport review =
        f.coordinator->preflight(f.reviewed(), true, {.waitingFor = waitingFor, .opensDraft = true});

    ASSERT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
    EXPECT_EQ(refsAndFetchHead(f), refs);
    switch (c.project) {
    case ProjectNow::fetched:
    case ProjectNow::notFetched:
        EXPECT_EQ(review.pullRequestWithheld, PullRequestTarget::mergedText(7));
        break;
    case ProjectNow::notFetchedNewWorkOnTop:
        EXPECT_EQ(review.pullRequestWithheld, std::nullopt);
        break;
    case ProjectNow::unreachable:
        ASSERT_TRUE(review.pullRequestWithheld);
        EXPECT_TRUE(review.pullRequestWithheld->startsWith(
            "No draft pull request is opened: git could not tell whether this branch's merged pull request #7 holds the "
            "worktree's last commit, since the branch main as the remote origin holds it now could not be read here"))
            << review.pullRequestWithheld->toStdString();
        EXPECT_TRUE(review.pullRequestWithheld->contains("origin")) << review.pullRequestWithheld->toStdString();
        return;
    }
    const bool fetches = c.project != ProjectNow::fetched;
    EXPECT_EQ(std::ranges::count_if(waits, [](const QString& text) {
                  return text.contains("for the commits of its branch main, to tell whether a merged pull request holds");
              }),
              fetches ? 1 : 0)
        << waits.join('\n').toStdString();
    EXPECT_EQ(f.git(f.repository, {"cat-file", "-t", "refs/remotes/origin/main"}), "commit\n");
    EXPECT_EQ(f.git(f.repository, {"merge-base", "--is-ancestor", squashed, "refs/remotes/origin/main"}, fetches ? 1 : 0), "");

    const CleanupReceipt receipt = f.execute(f.plan());

    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or("").toStdString();
    EXPECT_EQ(receipt.pullRequestURL.has_value(), c.project == ProjectNow::notFetchedNewWorkOnTop);
}

INSTANTIATE_TEST_SUITE_P(CleanupRunDraftPullRequest, SquashedAndMergedOnTheHost, ::testing::ValuesIn(squashedOnTheHostCases),
                         [](const auto& info) { return rowName(info.param.name); });

} // namespace CleanupRunRewrittenPullRequest
