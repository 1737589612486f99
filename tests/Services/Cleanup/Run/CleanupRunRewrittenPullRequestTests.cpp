#include "Services/Cleanup/DraftPullRequest/PullRequestTarget.h"
#include "Services/GitHub/GitHubCLIService.h"
#include "Support/CleanupRunFixture.h"
#include "Support/GitHubForge.h"
#include "Support/RecoveryBranch.h"
#include "Support/RowName.h"

#include <QDateTime>
#include <QFileInfo>

#include <gtest/gtest.h>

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

// The branch, two commits pushed to the fork, was proposed to the project as #7. Meanwhile the
// project's main gained a commit. Then the host rewrote the branch: "Update branch" rebased its
// commits onto the project's main, or a maintainer squashed them into one; #7 was squash-merged
// and the branch deleted. HEAD is neither among nor beneath the commits gh lists for #7 (nor
// beneath the rewritten head where a fetch brought it here), and its work is merged all the
// same: the draft is withheld where gh's commits are HEAD's rewritten (their authors, dates and
// first lines), or where merging HEAD into the project's main, as last fetched here, changes
// nothing. A new commit on top still gets its draft. The repository's own merge driver, which
// would take the project's side of a file both changed, never runs.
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
    QByteArray merged = FakeGitHubCLI::fromOwner(FakeGitHubCLI::mergedPullRequestItem(7, "feature", last), "dev");
    merged.replace("https://github.com/octo/project/", "https://github.com/" + GitHubForge::project.toUtf8() + "/");
    forge.gh.answerIn(GitHubForge::project, "pr-list", {FakeGitHubCLI::list({merged})}, "feature");
    forge.gh.keepCommits(GitHubForge::project, 7, listed);
    f.writeWork();

    const CleanupPreflightReport review = f.coordinator->preflight(f.reviewed(), true, {.opensDraft = true});

    ASSERT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
    EXPECT_EQ(review.pullRequestWithheld, c.opens ? std::nullopt : std::optional(PullRequestTarget::mergedText(7)));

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
    // Nothing was fetched to tell.
    for (const CommandInvocation& invocation : f.runner->invocations())
        EXPECT_NE(invocation.arguments.value(0), "fetch") << invocation.arguments.join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(CleanupRunDraftPullRequest, RewrittenOnTheHost, ::testing::ValuesIn(rewrittenCases),
                         [](const auto& info) { return rowName(info.param.name); });

} // namespace CleanupRunRewrittenPullRequest
