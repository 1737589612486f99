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

// Which of the pull requests gh lists for the branch's name are the branch's own, over real git with
// repositories at GitHub's addresses and a gh that answers as gh does: a project that moved is still
// reached at its old address, gh names its branches' owner as it is now, and says which pull
// requests come from forks; its list of a busy name is cut at its limit, the newest first.
namespace CleanupRunDraftPullRequestOwn {

// Where the branch is pushed: to the project, origin, the only remote (at the address it had before
// it moved, "alice/app"); or to the user's fork "dev/app", as origin with the project as upstream
// (gh's layout), or added as a remote pushDefault names.
enum class Layout { projectAsOrigin, forkAsOrigin, forkPushedByDefault };

// The project's address, the one gh is asked about.
const QString movedFrom = QStringLiteral("alice/app");
const QString movedTo = QStringLiteral("acme/app");

QString askedRepository(Layout layout)
{
    return layout == Layout::projectAsOrigin ? movedFrom : GitHubForge::project;
}

// Lays the repository out, then the project moves to "acme/app"; the worktree's branch gains a
// commit; the coordinator asks the stand-in gh. The service.
std::shared_ptr<GitHubCLIService> layOutAndMove(CleanupRunFixture& f, const GitHubForge& forge, Layout layout)
{
    switch (layout) {
    case Layout::projectAsOrigin:
        forge.projectAsOrigin(f.sandbox, f.repository, movedFrom);
        break;
    case Layout::forkAsOrigin:
        forge.forkAsOrigin(f.sandbox, f.repository, true);
        break;
    case Layout::forkPushedByDefault:
        forge.forkPushedByDefault(f.sandbox, f.repository);
        break;
    }
    forge.move(askedRepository(layout), movedTo);
    const auto github = std::make_shared<GitHubCLIService>(f.runner, forge.gh.executablePath());
    f.useGitHubService(github);
    f.write("fix.txt", "fix\n");
    f.git(f.worktree, {"add", "fix.txt"});
    f.git(f.worktree, {"commit", "--quiet", "-m", "fix"});
    return github;
}

// "Check pull requests" for the fixture's worktree: the pull request it shows.
std::optional<PullRequestInfo> checked(const CleanupRunFixture& f, GitHubServicing& github)
{
    const WorktreeCatalog catalog(nullptr, f.inspector, GitCommandRunner(f.runner, GitSandbox::gitPath()));
    const QList<Worktree> worktrees = catalog.attachPullRequests({f.reviewed()}, github);
    EXPECT_EQ(worktrees.size(), 1);
    return worktrees.value(0).pullRequest;
}

// The project moved: gh lists the branch's pull request #7, merged, its last commit HEAD, with the
// head owner as it is now. One from the project itself is the branch's own where the branch is
// pushed to the project, whatever its address says, and not where it is pushed to a fork; one from
// the user's fork is the branch's own where it is pushed there. "Check pull requests" shows the
// branch's own, and it withholds the draft in the review and in the run; otherwise the draft opens
// where it is proposed, at the project's old address.
struct MovedCase {
    const char* name;
    Layout layout;
    // The owner of the repository #7's head is in.
    QString headOwner;
    bool counts;
};
void PrintTo(const MovedCase& value, std::ostream* out)
{
    *out << value.name;
}

const MovedCase movedCases[]{
    {"pushed to the project at its old address", Layout::projectAsOrigin, "acme", true},
    {"the fork as origin: the user's fork's", Layout::forkAsOrigin, "dev", true},
    {"the fork as origin: the moved project's own branch of the name", Layout::forkAsOrigin, "acme", false},
    {"pushed to the fork by default: the moved project's own branch of the name", Layout::forkPushedByDefault, "acme",
     false},
};

class AMovedProject : public ::testing::TestWithParam<MovedCase> {};

TEST_P(AMovedProject, APullRequestFromTheRepositoryPushedToIsTheBranchsOwnWhateverItsAddressSays)
{
    const MovedCase& c = GetParam();
    SCOPED_TRACE(c.name);
    CleanupRunFixture f;
    GitHubForge forge;
    const auto github = layOutAndMove(f, forge, c.layout);
    forge.gh.keepPullRequest(movedTo, {.number = 7, .head = "feature", .headOwner = c.headOwner, .headCommit = f.head(f.worktree)});
    f.writeWork();

    const auto shown = checked(f, *github);
    ASSERT_EQ(shown.has_value(), c.counts);
    if (c.counts) {
        EXPECT_EQ(shown->number, 7);
        EXPECT_EQ(shown->url, "https://github.com/acme/app/pull/7");
        EXPECT_EQ(shown->isCrossRepository, c.headOwner != "acme");
    }

    const CleanupPreflightReport review = f.coordinator->preflight(f.reviewed(), true, {.opensDraft = true});
    ASSERT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
    EXPECT_EQ(review.pullRequestWithheld, c.counts ? std::optional(PullRequestTarget::mergedText(7)) : std::nullopt);

    const CleanupPlan plan = f.plan();
    ASSERT_TRUE(plan.createPullRequest);
    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or("").toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    const QString pushedTo = c.layout == Layout::projectAsOrigin ? movedTo : GitHubForge::fork;
    EXPECT_EQ(f.git(forge.path(pushedTo), {"rev-parse", "refs/heads/" + branch}).trimmed(),
              receipt.preservedCommitSHA.value_or("").toUtf8());
    const auto created = forge.gh.calls("pr-create");
    ASSERT_EQ(created.size(), c.counts ? 0 : 1);
    EXPECT_EQ(receipt.pullRequestURL.has_value(), !c.counts);
    if (!c.counts) {
        EXPECT_EQ(created[0].argumentAfter("--repo"), askedRepository(c.layout));
        EXPECT_EQ(created[0].argumentAfter("--head"), "dev:" + branch);
        EXPECT_EQ(receipt.pullRequestURL, "https://github.com/acme/app/pull/101");
    }
    for (const FakeGitHubCLI::Call& call : forge.gh.calls("pr-list"))
        EXPECT_EQ(call.argumentAfter("--repo"), askedRepository(c.layout));
}

INSTANTIATE_TEST_SUITE_P(CleanupRunDraftPullRequest, AMovedProject, ::testing::ValuesIn(movedCases),
                         [](const auto& info) { return rowName(info.param.name); });

// A busy name: the project holds the pull requests of 20 other forks' `feature`, newer than any of
// the user's, merged with HEAD as their last commit (had any counted, the draft would be withheld).
// gh lists those 20 and no more: where its list is full, the host is asked for the branch's own
// alone ("<owner>:feature", the owner of the repository it is pushed to, as that repository is named
// now), and what it lists decides. Where it cannot be asked, the draft is withheld with gh's words.
enum class Beyond { ownMerged, colleaguesMerged, nothing, refused };
struct CutCase {
    const char* name;
    Layout layout;
    Beyond beyond;
};
void PrintTo(const CutCase& value, std::ostream* out)
{
    *out << value.name;
}

const CutCase cutCases[]{
    {"the user's merged one beyond the 20 newest", Layout::forkAsOrigin, Beyond::ownMerged},
    {"the moved project's own branch beyond the 20 newest", Layout::projectAsOrigin, Beyond::ownMerged},
    {"a colleague's fork's merged one beyond them", Layout::forkAsOrigin, Beyond::colleaguesMerged},
    {"none of the branch's own", Layout::forkPushedByDefault, Beyond::nothing},
    {"the host refuses the branch's own list", Layout::forkAsOrigin, Beyond::refused},
};

class AListCutAtItsLimit : public ::testing::TestWithParam<CutCase> {};

TEST_P(AListCutAtItsLimit, TheBranchsOwnAreAskedForWhereGhsListIsFull)
{
    const CutCase& c = GetParam();
    SCOPED_TRACE(c.name);
    CleanupRunFixture f;
    GitHubForge forge;
    const auto github = layOutAndMove(f, forge, c.layout);
    const QString head = f.head(f.worktree);
    const QString branchOwner = c.layout == Layout::projectAsOrigin ? QString("acme") : QString("dev");
    if (c.beyond == Beyond::ownMerged)
        forge.gh.keepPullRequest(movedTo, {.number = 7, .head = "feature", .headOwner = branchOwner, .headCommit = head});
    if (c.beyond == Beyond::colleaguesMerged)
        forge.gh.keepPullRequest(movedTo, {.number = 7, .head = "feature", .headOwner = "colleague", .headCommit = head});
    const QString states[]{"MERGED", "OPEN", "CLOSED"};
    for (int index = 0; index < 20; ++index)
        forge.gh.keepPullRequest(movedTo, {.number = 101 + index, .head = "feature",
                                           .headOwner = QString("contributor%1").arg(index), .state = states[index % 3],
                                           .headCommit = head});
    if (c.beyond == Beyond::refused)
        forge.gh.answer("api-pulls", {{}, FakeGitHubCLI::badGatewayError(), 1}, 0);
    f.writeWork();

    const bool withheld = c.beyond == Beyond::ownMerged || c.beyond == Beyond::refused;
    if (c.beyond != Beyond::refused) {
        const auto shown = checked(f, *github);
        EXPECT_EQ(shown ? std::optional(shown->number) : std::nullopt, withheld ? std::optional(7) : std::nullopt);
    }

    const CleanupPreflightReport review = f.coordinator->preflight(f.reviewed(), true, {.opensDraft = true});
    ASSERT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
    std::optional<QString> withheldText;
    if (c.beyond == Beyond::ownMerged)
        withheldText = PullRequestTarget::mergedText(7);
    if (c.beyond == Beyond::refused)
        withheldText = PullRequestTarget::unlistedText(
            TallowmereError::commandFailed("gh api", 1, QString::fromUtf8(FakeGitHubCLI::badGatewayError()).trimmed()));
    EXPECT_EQ(review.pullRequestWithheld, withheldText);
    // The branch's own, asked of the project by its address.
    const auto asked = forge.gh.calls("api-pulls");
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.constLast().arguments.value(3), "repos/" + (c.layout == Layout::projectAsOrigin ? movedTo : GitHubForge::project)
                                                        + "/pulls");
    EXPECT_EQ(asked.constLast().arguments.value(5), "head=" + branchOwner + ":feature");

    const CleanupReceipt receipt = f.execute(f.plan());

    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or("").toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    EXPECT_EQ(forge.gh.calls("pr-create").size(), withheld ? 0 : 1);
    EXPECT_EQ(receipt.pullRequestURL.has_value(), !withheld);
}

INSTANTIATE_TEST_SUITE_P(CleanupRunDraftPullRequest, AListCutAtItsLimit, ::testing::ValuesIn(cutCases),
                         [](const auto& info) { return rowName(info.param.name); });

} // namespace CleanupRunDraftPullRequestOwn
