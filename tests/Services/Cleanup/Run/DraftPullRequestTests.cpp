#include "Services/Cleanup/Run/DraftPullRequestOpener.h"
#include "Services/Cleanup/Run/DraftPullRequestText.h"
#include "Services/Cleanup/Run/PullRequestTarget.h"
#include "Shared/Formatting/DateFormatting.h"
#include "Support/LogCapture.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

const QDateTime moment(QDate(2026, 12, 14), QTime(9, 30), QTimeZone::utc());

CleanupPlan samplePlan()
{
    CleanupPlan plan;
    plan.worktree.path = "/home/dev/src/app-worktrees/login";
    plan.worktree.repositoryRoot = "/home/dev/src/app";
    plan.worktree.repositoryName = "app";
    plan.worktree.branch = QString("feature/login");
    plan.worktree.headSHA = QString("0123456789abcdef0123456789abcdef01234567");
    plan.worktree.remotes = {GitRemote{"upstream", "https://git.example.org/app.git", "https://git.example.org/app.git"},
                             GitRemote{"origin", "git@github.com:team/app.git", "git@github.com:team/app.git"},
                             GitRemote{"origin", "https://second.example.com/app.git", "https://second.example.com/app.git"}};
    plan.recoveryBranch = "tallowmere/recovery/app/20261214-093000";
    plan.remoteName = QString("origin");
    plan.commitMessage = CleanupPlan::defaultCommitMessage;
    return plan;
}

TEST(DraftPullRequestText, BodyListsTheBranchesCommitMomentAndPath)
{
    const QString body = DraftPullRequestText::pullRequestBody(samplePlan(), "main", QString("abc1234def"), moment);
    const QStringList expected{
        "Tallowmere preserved this worktree before removing it locally.",
        "",
        "| Field | Value |",
        "| --- | --- |",
        "| Original branch | `feature/login` |",
        "| Recovery branch | `tallowmere/recovery/app/20261214-093000` |",
        "| Base branch | `main` |",
        "| Preserved commit | `abc1234def` |",
        "| Preserved on | " + DateFormatting::absolute(moment) + " |",
        "| Original worktree path | `/home/dev/src/app-worktrees/login` |",
        "",
        "This pull request is a draft so the work can be reviewed or discarded deliberately.",
    };
    EXPECT_EQ(body, expected.join('\n'));
    EXPECT_EQ(body.split('\n').size(), 12);
    EXPECT_FALSE(body.endsWith('\n'));
}

TEST(DraftPullRequestText, BodyWithoutAPreservedCommitHasNoCommitRow)
{
    const QString body = DraftPullRequestText::pullRequestBody(samplePlan(), "main", std::nullopt, moment);
    const QStringList lines = body.split('\n');
    EXPECT_EQ(lines.size(), 11);
    EXPECT_FALSE(body.contains("| Preserved commit | "));
    EXPECT_EQ(lines[6], "| Base branch | `main` |");
    EXPECT_EQ(lines[7], "| Preserved on | " + DateFormatting::absolute(moment) + " |");
    EXPECT_FALSE(body.endsWith('\n'));
}

TEST(DraftPullRequestText, ValuesGoInUnescaped)
{
    CleanupPlan plan = samplePlan();
    plan.worktree.path = "/tmp/a|b`c";
    const QString body = DraftPullRequestText::pullRequestBody(plan, "rel|ease`1", std::nullopt, moment);
    EXPECT_TRUE(body.contains("| Base branch | `rel|ease`1` |"));
    EXPECT_TRUE(body.contains("| Original worktree path | `/tmp/a|b`c` |"));
}

TEST(DraftPullRequestText, TitleAndFirstRowUseTheDisplayedBranch)
{
    CleanupPlan plan = samplePlan();
    EXPECT_EQ(DraftPullRequestText::pullRequestTitle(plan), "Preserve app worktree feature/login");

    plan.worktree.branch.reset();
    plan.worktree.isDetached = true;
    EXPECT_EQ(DraftPullRequestText::pullRequestTitle(plan), "Preserve app worktree detached at 0123456");
    EXPECT_EQ(DraftPullRequestText::pullRequestBody(plan, "main", std::nullopt, moment).split('\n')[4],
              "| Original branch | `detached at 0123456` |");
}

TEST(DraftPullRequestText, HostIsThatOfTheFirstRemoteNamedLikeThePlansRemote)
{
    CleanupPlan plan = samplePlan();
    EXPECT_EQ(DraftPullRequestText::pullRequestHost(plan), QString("github.com"));

    plan.remoteName = QString("upstream");
    EXPECT_EQ(DraftPullRequestText::pullRequestHost(plan), QString("git.example.org"));

    for (const std::optional<QString>& name : {std::optional<QString>("fork"), std::optional<QString>("Origin"),
                                               std::optional<QString>()}) {
        plan.remoteName = name;
        EXPECT_EQ(DraftPullRequestText::pullRequestHost(plan), std::nullopt) << name.value_or("none").toStdString();
    }

    // A local path names no host.
    plan.remoteName = QString("origin");
    plan.worktree.remotes = {GitRemote{"origin", "/srv/git/app.git", "/srv/git/app.git"}};
    EXPECT_EQ(DraftPullRequestText::pullRequestHost(plan), std::nullopt);
}

struct CreateCall {
    QString base, head, title, body, directory;
    std::optional<QString> host;
    std::optional<QString> repository;
};

TEST(DraftPullRequestOpener, HandsTheTextsToTheGitHubServiceAndReturnsItsPullRequest)
{
    auto clock = std::make_shared<ManualClock>(moment);
    QList<CreateCall> calls;
    PullRequestInfo info;
    info.number = 42;
    info.url = "https://github.com/team/app/pull/42";
    info.isDraft = true;
    const DraftPullRequestOpener opener(
        [&](const QString& base, const QString& head, const QString& title, const QString& body,
            const QString& directory, const std::optional<QString>& host,
            const std::optional<QString>& repository) -> Result<PullRequestInfo> {
            calls << CreateCall{base, head, title, body, directory, host, repository};
            return info;
        },
        clock);

    const CleanupPlan plan = samplePlan();
    clock->advance(std::chrono::minutes(5));
    const auto opened = opener.openPullRequest(plan, "develop", QString("abc1234"));
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(*opened, info);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].base, "develop");
    EXPECT_EQ(calls[0].head, "tallowmere/recovery/app/20261214-093000");
    EXPECT_EQ(calls[0].title, "Preserve app worktree feature/login");
    // The moment of the request, not of the plan.
    EXPECT_EQ(calls[0].body,
              DraftPullRequestText::pullRequestBody(plan, "develop", QString("abc1234"), moment.addSecs(300)));
    EXPECT_EQ(calls[0].directory, "/home/dev/src/app-worktrees/login");
    EXPECT_EQ(calls[0].host, QString("github.com"));
    // Pushed where the base comes from: no repository is named, gh takes the folder's.
    EXPECT_EQ(calls[0].repository, std::nullopt);
}

// A recovery branch pushed to the user's fork is proposed from the fork to the project's base, both
// read from the remotes' addresses; where they cannot be, or where the branch's own pull request
// was merged, none is opened and the text says why.
TEST(PullRequestTarget, FromTheForkToTheProjectOrWithheldWithTheReason)
{
    const auto forkPlan = [](const QString& forkURL, const QString& projectURL) {
        CleanupPlan plan = samplePlan();
        plan.worktree.remotes = {GitRemote{"fork", forkURL, forkURL}, GitRemote{"origin", projectURL, projectURL}};
        plan.worktree.tracking.remoteName = QString("origin");
        plan.worktree.tracking.pushRemoteName = QString("fork");
        plan.remoteName = QString("fork");
        return plan;
    };
    const QString branch = samplePlan().recoveryBranch;
    struct Case {
        const char* name;
        CleanupPlan plan;
        // The head and repository gh is given; absent when none is opened.
        std::optional<std::pair<QString, std::optional<QString>>> target;
        std::optional<QString> withheld;
    };
    CleanupPlan merged = samplePlan();
    merged.worktree.pullRequest = PullRequestInfo{.number = 7, .state = PullRequestState::merged};
    CleanupPlan open = samplePlan();
    open.worktree.pullRequest = PullRequestInfo{.number = 7, .state = PullRequestState::open};
    const Case cases[]{
        {"pushed to the project", samplePlan(), std::pair{branch, std::optional<QString>()}, std::nullopt},
        {"a fork over ssh, the project over https",
         forkPlan("git@github.com:dev/app.git", "https://github.com/team/app.git"),
         std::pair{"dev:" + branch, std::optional<QString>("team/app")}, std::nullopt},
        {"a fork on another host", forkPlan("git@gitlab.example.com:dev/app.git", "https://github.com/team/app.git"),
         std::nullopt, PullRequestTarget::unnamedForkText("fork", "origin")},
        {"a fork at a local path", forkPlan("/srv/forks/app.git", "https://github.com/team/app.git"), std::nullopt,
         PullRequestTarget::unnamedForkText("fork", "origin")},
        {"a merged pull request of the branch", merged, std::pair{branch, std::optional<QString>()},
         PullRequestTarget::mergedText(7)},
        {"an open pull request of the branch", open, std::pair{branch, std::optional<QString>()}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = PullRequestTarget::of(c.plan);
        ASSERT_EQ(target.has_value(), c.target.has_value());
        if (target) {
            EXPECT_EQ(target->head, c.target->first);
            EXPECT_EQ(target->repository, c.target->second);
        }
        EXPECT_EQ(PullRequestTarget::withheldReason(c.plan.worktree), c.withheld);
    }
    EXPECT_EQ(PullRequestTarget::mergedText(7),
              "No draft pull request is opened: this branch's pull request #7 was merged, and a draft would propose "
              "the merged work again. The work is still pushed to the recovery branch.");
}

TEST(DraftPullRequestOpener, OurFailuresAreLoggedOnceAndPassedOn)
{
    LogCapture log("com.tallowmere.app.github");
    const Failure refused = TallowmereError::pullRequestCreationFailed("GraphQL: Head sha can't be blank");
    int calls = 0;
    const DraftPullRequestOpener opener(
        [&](const QString&, const QString&, const QString&, const QString&, const QString&,
            const std::optional<QString>&, const std::optional<QString>&) -> Result<PullRequestInfo> {
            ++calls;
            return std::unexpected(refused);
        },
        std::make_shared<ManualClock>(moment));

    const auto opened = opener.openPullRequest(samplePlan(), "main", std::nullopt);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), refused);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log.messages(QtCriticalMsg),
              QStringList{"Pull request creation failed: The draft pull request could not be created. GraphQL: Head "
                          "sha can't be blank"});
    EXPECT_EQ(log.messages().size(), 1);
}

TEST(DraftPullRequestOpener, CancellationPassesOnUnloggedAndAMissingServiceAnswersAsAnUnavailableOne)
{
    LogCapture log("com.tallowmere.app.github");
    const DraftPullRequestOpener cancelled(
        [](const QString&, const QString&, const QString&, const QString&, const QString&, const std::optional<QString>&,
           const std::optional<QString>&) -> Result<PullRequestInfo> { return std::unexpected(Failure::cancellation()); },
        std::make_shared<ManualClock>(moment));
    const auto first = cancelled.openPullRequest(samplePlan(), "main", std::nullopt);
    ASSERT_FALSE(first.has_value());
    EXPECT_TRUE(first.error().isCancellation());
    EXPECT_TRUE(log.messages().isEmpty());

    const DraftPullRequestOpener withoutService({}, std::make_shared<ManualClock>(moment));
    const auto second = withoutService.openPullRequest(samplePlan(), "main", std::nullopt);
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error(), Failure(TallowmereError::gitHubCLINotInstalled()));
    EXPECT_EQ(log.messages(QtCriticalMsg), QStringList{"Pull request creation failed: The GitHub CLI (gh) was not found."});
}

} // namespace
