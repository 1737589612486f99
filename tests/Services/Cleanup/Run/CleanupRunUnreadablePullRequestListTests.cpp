/*
 * Runs a cleanup where the fake gh answers the branch's pull-request list with one readable item
 * and one spoiled item, each case spoiling it another way. The catalog's own check keeps the
 * worktree but counts it unanswered with a commandFailed failure for "gh pr list". Preflight then
 * passes but withholds the draft with text built from that same failure. The run still succeeds,
 * removes the worktree and never calls pr-create.
 */
#include "Services/Cleanup/DraftPullRequest/PullRequestTarget.h"
#include "Services/Cleanup/Run/CleanupCoordinator.h"
#include "Services/Git/Discovery/WorktreeCatalog.h"
#include "Services/GitHub/GitHubCLIService.h"
#include "Support/CleanupRunFixture.h"
#include "Support/GitHubForge.h"
#include "Support/RecoveryBranch.h"
#include "Support/RowName.h"

#include <QFileInfo>

#include <gtest/gtest.h>

// gh exits 0 and prints the branch's pull requests, one of which cannot be read: the list is not
// known to be empty, nor to leave out no merged one. "Check pull requests" counts the worktree
// among those it could not check, and the draft is withheld, both naming gh's list; the run goes on.
namespace UnreadablePullRequestList {

struct UnreadableCase {
    const char* name;
    // Raw JSON of the list's second item, made from `readable` by one text replacement or given
    // whole.
    QByteArray item;
};
void PrintTo(const UnreadableCase& value, std::ostream* out)
{
    *out << value.name;
}

// A well-formed open item for pull request 3 on branch feature; it comes first in every list, so
// only the second item can make the list unreadable.
const QByteArray readable = FakeGitHubCLI::pullRequestItem(3, "OPEN", false, "feature");

// Each replacement's search text must match `readable` exactly, or the item stays readable.
const UnreadableCase unreadableCases[]{
    {"an item without its address", QByteArray(readable).replace("\"url\":\"https://github.com/octo/project/pull/3\"", "\"x\":1")},
    {"an item whose number is a text", QByteArray(readable).replace("\"number\":3", "\"number\":\"3\"")},
    {"an item that is no pull request", "7"},
};

class UnreadablePullRequest : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadablePullRequest, TheCheckCountsItUncheckedAndTheDraftIsWithheld)
{
    const UnreadableCase& c = GetParam();
    CleanupRunFixture f;
    GitHubForge forge;
    forge.forkPushedByDefault(f.sandbox, f.repository);
    const auto github = std::make_shared<GitHubCLIService>(f.runner, forge.gh.executablePath());
    f.useGitHubService(github);
    // This answer is given only for branch feature in the forge's project.
    forge.gh.answerIn(GitHubForge::project, "pr-list", {FakeGitHubCLI::list({readable, c.item})}, "feature");
    f.writeWork();
    // Exit code 0 matches gh's successful exit: the failure comes from the printed content, not
    // the exit.
    const Failure unread = TallowmereError::commandFailed(
        "gh pr list", 0, "gh printed a list of pull requests with an item that could not be read.");

    // A catalog built directly over the fixture's runner checks pull requests without the
    // coordinator, so the failure is seen where it arises.
    const WorktreeCatalog catalog(nullptr, f.inspector, GitCommandRunner(f.runner, GitSandbox::gitPath()));
    const Worktree shown = f.reviewed();
    const auto check = catalog.checkPullRequests({shown}, *github);
    EXPECT_EQ(check.worktrees, QList<Worktree>{shown});
    ASSERT_EQ(check.unanswered.size(), 1);
    EXPECT_EQ(check.unanswered[0].failure, unread);

    const CleanupPreflightReport review = f.coordinator->preflight(f.reviewed(), true, {.opensDraft = true});
    ASSERT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
    const QString withheld = PullRequestTarget::unlistedText(unread);
    EXPECT_EQ(review.pullRequestWithheld, withheld);
    EXPECT_TRUE(withheld.contains("gh could not list this branch's pull requests")) << withheld.toStdString();

    // The plan still asks for a pull request; withholding happens in the run, shown by no
    // pr-create call.
    const CleanupPlan plan = f.plan();
    ASSERT_TRUE(plan.createPullRequest);
    const CleanupReceipt receipt = f.execute(plan);
    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or("").toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    EXPECT_EQ(receipt.pullRequestWithheld, withheld);
    EXPECT_FALSE(receipt.pullRequestURL.has_value());
    EXPECT_TRUE(forge.gh.calls("pr-create").isEmpty());
}

// rowName turns each case's name into the test's name.
INSTANTIATE_TEST_SUITE_P(CleanupRunUnreadablePullRequestList, UnreadablePullRequest, ::testing::ValuesIn(unreadableCases),
                         [](const auto& info) { return rowName(info.param.name); });

} // namespace UnreadablePullRequestList
