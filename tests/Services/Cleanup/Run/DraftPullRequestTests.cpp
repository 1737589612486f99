#include "Services/Cleanup/DraftPullRequest/DraftPullRequestText.h"
#include "Services/Cleanup/DraftPullRequest/PullRequestTarget.h"
#include "Services/Cleanup/Run/CleanupPreflight.h"
#include "Services/Cleanup/Run/DraftPullRequestOpener.h"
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
    const auto target = PullRequestTarget::of(plan);
    ASSERT_TRUE(target.has_value());
    const auto opened = opener.openPullRequest(plan, *target, "develop", QString("abc1234"));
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
    // Pushed where the base comes from, which is named all the same: gh would pick a remote itself.
    EXPECT_EQ(calls[0].repository, QString("team/app"));
}

// The draft opens in the repository the branch would be proposed to, always named to gh: the one
// gh takes for the folder, as its own mark names it (after `gh repo fork --clone`, "upstream"),
// else the first remote in gh's order (upstream, github, origin, then the rest) naming a repository
// on a host gh is signed in to. A branch pushed elsewhere, the user's fork, is proposed from the
// fork's owner. Where the addresses cannot tell these, none is opened and the text says why.
TEST(PullRequestTarget, TheRepositoryProposedToIsNamedAndTheForkOwnerWithTheBranch)
{
    using Mark = GitHubDefaultRepository::Mark;
    const auto remote = [](const QString& name, const QString& url) { return GitRemote{name, url, url}; };
    // Pushed to `pushed`; the default branch comes from `tracked`.
    const auto planOf = [](QList<GitRemote> remotes, const QString& pushed, const QString& tracked) {
        CleanupPlan plan = samplePlan();
        plan.worktree.remotes = std::move(remotes);
        plan.worktree.tracking.remoteName = tracked;
        plan.remoteName = pushed;
        return plan;
    };
    const GitRemote fork = remote("origin", "git@github.com:dev/app.git");
    const GitRemote project = remote("upstream", "https://github.com/team/app.git");
    const QString branch = samplePlan().recoveryBranch;
    const auto signedIn = [] { return QStringList{"github.com"}; };
    struct Case {
        const char* name;
        CleanupPlan plan;
        QList<Mark> marks;
        // The repository and head gh is given; absent when none is opened.
        std::optional<std::pair<std::optional<QString>, QString>> target;
        QString withheld;
    };
    const Case cases[]{
        {"pushed to the project", samplePlan(), {}, std::pair{QString("team/app"), branch}, {}},
        {"the fork as origin, the project as upstream marked by gh", planOf({fork, project}, "origin", "origin"),
         {{"upstream", "base"}}, std::pair{QString("team/app"), "dev:" + branch}, {}},
        {"the same without gh's mark: upstream, first in gh's order", planOf({fork, project}, "origin", "origin"), {},
         std::pair{QString("team/app"), "dev:" + branch}, {}},
        {"the project as upstream on a host gh is not signed in to: the fork itself",
         planOf({fork, remote("upstream", "https://github.example.com/team/app.git")}, "origin", "origin"), {},
         std::pair{QString("dev/app"), branch}, {}},
        {"a github remote before origin", planOf({fork, remote("github", "git@github.com:team/app.git")}, "origin", "origin"),
         {}, std::pair{QString("team/app"), "dev:" + branch}, {}},
        {"the rest after origin", planOf({remote("project", "git@github.com:team/app.git"), fork}, "origin", "origin"),
         {}, std::pair{QString("dev/app"), branch}, {}},
        {"a mark naming the project, as older gh wrote it", planOf({fork, project}, "origin", "origin"),
         {{"origin", "team/app"}}, std::pair{QString("team/app"), "dev:" + branch}, {}},
        {"a mark naming it with its host", planOf({fork, project}, "origin", "origin"),
         {{"origin", "github.com/team/app"}}, std::pair{QString("team/app"), "dev:" + branch}, {}},
        {"gh's order: upstream's mark before origin's", planOf({fork, project}, "origin", "origin"),
         {{"origin", "base"}, {"upstream", "base"}}, std::pair{QString("team/app"), "dev:" + branch}, {}},
        {"the project as origin, the fork pushed to by a setting",
         planOf({remote("fork", "git@github.com:dev/app.git"), remote("origin", "https://github.com/team/app.git")},
                "fork", "origin"),
         {}, std::pair{QString("team/app"), "dev:" + branch}, {}},
        {"a push address to the fork",
         planOf({GitRemote{"origin", "https://github.com/team/app.git", "git@github.com:dev/app.git"}}, "origin",
                "origin"),
         {}, std::pair{QString("team/app"), "dev:" + branch}, {}},
        {"one remote at a local path: gh can take no other", planOf({remote("origin", "/srv/git/app.git")}, "origin", "origin"),
         {}, std::pair{std::optional<QString>(), branch}, {}},
        {"a local path where gh would take another remote",
         planOf({remote("origin", "/srv/git/app.git"), project}, "origin", "origin"), {}, std::nullopt,
         PullRequestTarget::unnamedForkText("origin", "upstream")},
        {"a mark naming no repository", planOf({fork, project}, "origin", "origin"), {{"upstream", "team"}},
         std::nullopt, PullRequestTarget::unknownRepositoryText("gh's setting remote.upstream.gh-resolved (team)")},
        {"a fork on another host",
         planOf({remote("fork", "git@gitlab.example.com:dev/app.git"), remote("origin", "https://github.com/team/app.git")},
                "fork", "origin"),
         {}, std::nullopt, PullRequestTarget::unnamedForkText("fork", "origin")},
        {"a fork at a local path",
         planOf({remote("fork", "/srv/forks/app.git"), remote("origin", "https://github.com/team/app.git")}, "fork",
                "origin"),
         {}, std::nullopt, PullRequestTarget::unnamedForkText("fork", "origin")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = PullRequestTarget::of(c.plan, GitHubDefaultRepository{c.marks}, signedIn);
        ASSERT_EQ(target.has_value(), c.target.has_value()) << (target ? "" : target.error().toStdString());
        if (target) {
            EXPECT_EQ(target->repository, c.target->first);
            EXPECT_EQ(target->head(branch), c.target->second);
        } else {
            EXPECT_EQ(target.error(), c.withheld);
        }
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

    const auto opened = opener.openPullRequest(samplePlan(), {}, "main", std::nullopt);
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
    const auto first = cancelled.openPullRequest(samplePlan(), {}, "main", std::nullopt);
    ASSERT_FALSE(first.has_value());
    EXPECT_TRUE(first.error().isCancellation());
    EXPECT_TRUE(log.messages().isEmpty());

    const DraftPullRequestOpener withoutService({}, std::make_shared<ManualClock>(moment));
    const auto second = withoutService.openPullRequest(samplePlan(), {}, "main", std::nullopt);
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error(), Failure(TallowmereError::gitHubCLINotInstalled()));
    EXPECT_EQ(log.messages(QtCriticalMsg), QStringList{"Pull request creation failed: The GitHub CLI (gh) was not found."});
}

// Wherever a run that preserves work opens no draft its plan asked for, the receipt is told why:
// what the run's preflight said, or that an unborn branch shares no history with the base.
TEST(DraftPullRequestOpener, ARunThatOpensNoDraftItsPlanAskedForSaysWhy)
{
    const QString merged = PullRequestTarget::mergedText(7);
    struct Case {
        const char* name;
        bool asked;
        bool preserves;
        std::optional<QString> base;
        std::optional<QString> withheld;
        bool unborn;
        std::optional<QString> said;
    };
    const Case cases[]{
        {"opened", true, true, "main", std::nullopt, false, std::nullopt},
        {"not asked for", false, true, "main", merged, false, std::nullopt},
        {"nothing preserved: the review showed no draft", true, false, "main", merged, false, std::nullopt},
        {"no base branch", true, true, std::nullopt, std::nullopt, false, CleanupPreflight::baseBranchUnknownWarning},
        {"withheld by the run's preflight", true, true, "main", merged, false, merged},
        {"a branch with no commit", true, true, "main", std::nullopt, true,
         "No draft pull request is opened: the branch had no commit before the cleanup, so the recovery branch shares "
         "no history with main. The work is still pushed to the recovery branch."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanupPlan plan = samplePlan();
        plan.createPullRequest = c.asked;
        plan.worktree.tracking.headIsRemotelyPreserved = true;
        if (c.preserves)
            plan.trackedPathsToCommit = {"README.md"};
        if (c.unborn)
            plan.worktree.headSHA = QString(40, QLatin1Char('0'));
        CleanupPreflightReport preflight;
        preflight.passed = true;
        preflight.resolvedBaseBranch = c.base;
        preflight.pullRequestWithheld = c.withheld;
        if (c.base && !c.withheld)
            preflight.pullRequestTarget = PullRequestTarget{QString("team/app"), std::nullopt};
        ASSERT_EQ(plan.requiresPreservation(), c.preserves);

        EXPECT_EQ(DraftPullRequestOpener::withheldText(plan, preflight), c.said);
        EXPECT_EQ(DraftPullRequestOpener::baseToOpen(plan, preflight).has_value(), c.asked && c.preserves && !c.said);
    }
}

} // namespace
