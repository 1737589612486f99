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

// The draft pull request of a run: opened in the repository the branch would be proposed to, from
// where the branch was pushed, over real git with a fork and a project at GitHub's addresses and a
// gh that takes repositories as gh does; and withheld only where merged work holds HEAD.
namespace CleanupRunDraftPullRequest {

std::string summaryOf(const CleanupReceipt& receipt)
{
    return receipt.errorSummary.text().value_or("").toStdString();
}

// The calls of `command` the stand-in gh saw.
QList<FakeGitHubCLI::Call> callsOf(const GitHubForge& forge, const QString& command)
{
    QList<FakeGitHubCLI::Call> calls = forge.gh.calls();
    calls.removeIf([&command](const FakeGitHubCLI::Call& call) { return call.command != command; });
    return calls;
}

QString argumentAfter(const FakeGitHubCLI::Call& call, const QString& option)
{
    return call.arguments.value(call.arguments.indexOf(option) + 1);
}

// The project's merged pull request #7 of the branch feature, last at `headCommit`, as gh lists it.
QByteArray mergedInTheProject(const QString& headCommit)
{
    return FakeGitHubCLI::mergedPullRequestItem(7, "feature", headCommit)
        .replace("https://github.com/octo/project/", "https://github.com/" + GitHubForge::project.toUtf8() + "/");
}

// A commit made in the bare repository `fullName` on top of `parent` (which it holds), as a
// suggestion committed on the host's review page is; nothing here fetches it.
QString commitOnTheHost(const CleanupRunFixture& f, const GitHubForge& forge, const QString& fullName, const QString& parent)
{
    return QString::fromUtf8(f.git(forge.path(fullName), {"commit-tree", "-p", parent, "-m", "Apply suggestions from code review",
                                                          parent + "^{tree}"}))
        .trimmed();
}

// The layout `gh repo fork --clone` makes, the fork as origin and the project as upstream, with and
// without gh's mark on upstream (added by hand, as the host's fork guide says): the recovery branch
// goes to the fork (the user's own push goes there), and the draft is opened in the repository gh
// takes, the one its mark names, else upstream, first in gh's order, with both named to gh. Cleaned
// the first time; the project gains no ref.
// Addresses through an ssh alias of github.com (a second account's key, "Host github.com-work" in
// the ssh config) name no host gh knows: the repository is named to gh as one of its own host.
struct ForkAsOriginCase {
    const char* name;
    bool marked;
    QString repository;
    QString head;
    QString sshHost;
};
void PrintTo(const ForkAsOriginCase& value, std::ostream* out)
{
    *out << value.name;
}

const ForkAsOriginCase forkAsOriginCases[]{
    {"upstream marked by gh as its base", true, GitHubForge::project, "dev:" + branch, "github.com"},
    {"upstream added by hand: gh takes it all the same", false, GitHubForge::project, "dev:" + branch, "github.com"},
    {"both reached through an ssh alias of github.com", true, GitHubForge::project, "dev:" + branch, "github.com-work"},
    {"the same without gh's mark", false, GitHubForge::project, "dev:" + branch, "github.com-work"},
};

class DraftOfAForkAsOrigin : public ::testing::TestWithParam<ForkAsOriginCase> {};

TEST_P(DraftOfAForkAsOrigin, TheForkAsOriginIsCleanedTheFirstTimeWithTheDraftWhereItIsProposed)
{
    const ForkAsOriginCase& c = GetParam();
    SCOPED_TRACE(c.name);
    CleanupRunFixture f;
    GitHubForge forge;
    forge.forkAsOrigin(f.sandbox, f.repository, c.marked);
    for (const auto& [remote, fullName] : {std::pair{"origin", GitHubForge::fork}, std::pair{"upstream", GitHubForge::project}})
        f.git(f.repository, {"remote", "set-url", remote, "git@" + c.sshHost + ":" + fullName + ".git"});
    f.useGitHubService(std::make_shared<GitHubCLIService>(f.runner, forge.gh.executablePath()));
    f.writeWork();
    const QByteArray projectRefs = forge.refsOf(f.sandbox, GitHubForge::project);
    const CleanupPlan plan = f.plan();
    ASSERT_EQ(plan.remoteName, QString("origin"));
    ASSERT_TRUE(plan.createPullRequest);

    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    ASSERT_TRUE(receipt.preservedCommitSHA.has_value());
    EXPECT_EQ(f.git(forge.path(GitHubForge::fork), {"rev-parse", "refs/heads/" + branch}).trimmed(),
              receipt.preservedCommitSHA->toUtf8());
    EXPECT_EQ(forge.refsOf(f.sandbox, GitHubForge::project), projectRefs);
    const auto created = callsOf(forge, "pr-create");
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0].repository, c.repository);
    EXPECT_EQ(argumentAfter(created[0], "--repo"), c.repository);
    EXPECT_EQ(argumentAfter(created[0], "--head"), c.head);
    EXPECT_EQ(receipt.pullRequestURL, "https://github.com/" + c.repository + "/pull/101");
}

INSTANTIATE_TEST_SUITE_P(CleanupRunDraftPullRequest, DraftOfAForkAsOrigin, ::testing::ValuesIn(forkAsOriginCases),
                         [](const auto& info) { return rowName(info.param.name); });

// The project as origin and the contributor's fork pushed to by their setting, as the earlier
// round laid it out, so that the draft's place is not in question. A merged pull request of the
// branch withholds the draft only where it holds HEAD: its last commit is HEAD, or has HEAD in its
// history. The run asks gh itself, in the project, whether or not "Check pull requests" was
// pressed; a pull request known from such a check that holds other work withholds nothing.
// `untold`: it has HEAD in its history, but git's question ran out of time.
enum class MergedHead { head, childOfHead, parentOfHead, unknownHere, untold };
struct MergedHeadCase {
    const char* name;
    MergedHead merged;
    // The user pressed "Check pull requests" before the review: the worktree knows #7.
    bool checkedFirst;
    bool opens;
};
void PrintTo(const MergedHeadCase& value, std::ostream* out)
{
    *out << value.name;
}

const MergedHeadCase mergedHeadCases[]{
    {"squash-merged: its last commit is HEAD", MergedHead::head, false, false},
    {"more was pushed to it and fetched here", MergedHead::childOfHead, false, false},
    {"new work on the merged branch's name", MergedHead::parentOfHead, true, true},
    {"its last commit is not in this repository", MergedHead::unknownHere, true, true},
    {"git could not tell whether it holds HEAD", MergedHead::untold, false, false},
};

class MergedPullRequestOfTheBranch : public ::testing::TestWithParam<MergedHeadCase> {};

TEST_P(MergedPullRequestOfTheBranch, OnlyAMergedPullRequestHoldingHeadWithholdsTheDraft)
{
    const MergedHeadCase& c = GetParam();
    SCOPED_TRACE(c.name);
    CleanupRunFixture f;
    GitHubForge forge;
    forge.forkPushedByDefault(f.sandbox, f.repository);
    const auto github = std::make_shared<GitHubCLIService>(f.runner, forge.gh.executablePath());
    f.useGitHubService(github);

    f.write("first.txt", "first\n");
    f.git(f.worktree, {"add", "first.txt"});
    f.git(f.worktree, {"commit", "--quiet", "-m", "first"});
    const QString first = f.head(f.worktree);
    QString merged;
    switch (c.merged) {
    case MergedHead::head:
        merged = first;
        break;
    case MergedHead::childOfHead:
    case MergedHead::untold:
        merged = QString::fromUtf8(f.git(f.worktree, {"commit-tree", "-p", first, "-m", "later", first + "^{tree}"})).trimmed();
        break;
    case MergedHead::parentOfHead:
        merged = first;
        f.write("second.txt", "second\n");
        f.git(f.worktree, {"add", "second.txt"});
        f.git(f.worktree, {"commit", "--quiet", "-m", "second"});
        break;
    case MergedHead::unknownHere:
        merged = "0123456789abcdef0123456789abcdef01234567";
        break;
    }
    // Only the project holds it: the fork's list is empty.
    forge.gh.answerIn(GitHubForge::project, "pr-list",
                      {FakeGitHubCLI::list({FakeGitHubCLI::mergedPullRequestItem(7, "feature", merged)})}, "feature");
    // Asked of gh where its last commit is not here: that commit alone (at the address the
    // stand-in's items give).
    forge.gh.keepCommits("octo/project", 7, {merged});
    f.writeWork();
    CleanupPlan plan = f.plan();
    ASSERT_EQ(plan.remoteName, QString("fork"));
    if (c.checkedFirst) {
        const auto known = github->findPullRequest("feature", f.worktree, QString("github.com"));
        ASSERT_TRUE(known && *known);
        plan.worktree.pullRequest = **known;
    }

    if (c.merged == MergedHead::untold) {
        f.runner->setInterceptor([](const CommandInvocation& invocation) -> std::optional<Result<CommandResult>> {
            if (!invocation.arguments.contains("merge-base"))
                return std::nullopt;
            return Result<CommandResult>(std::unexpected(Failure(TallowmereError::commandTimedOut("git merge-base", 20))));
        });
    }

    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
    EXPECT_EQ(f.git(forge.path(GitHubForge::fork), {"rev-parse", "refs/heads/" + branch}).trimmed(),
              receipt.preservedCommitSHA.value_or("").toUtf8());
    // The run's own question, in the project.
    auto listed = callsOf(forge, "pr-list");
    listed.removeIf([](const FakeGitHubCLI::Call& call) { return argumentAfter(call, "--head") != "feature"; });
    ASSERT_FALSE(listed.isEmpty());
    EXPECT_EQ(argumentAfter(listed.constLast(), "--repo"), GitHubForge::project);
    EXPECT_EQ(callsOf(forge, "pr-create").size(), c.opens ? 1 : 0);
    EXPECT_EQ(f.stages().contains(CleanupStage::creatingPullRequest), c.opens);
    EXPECT_EQ(receipt.pullRequestURL.has_value(), c.opens);
}

INSTANTIATE_TEST_SUITE_P(CleanupRunDraftPullRequest, MergedPullRequestOfTheBranch, ::testing::ValuesIn(mergedHeadCases),
                         [](const auto& info) { return rowName(info.param.name); });

// The review's word on the draft. Where the plan opens one, gh is asked for the branch's pull
// requests in the repository the draft would open in, with words said first; otherwise the
// worktree's record alone decides, as it does where gh cannot answer. A record that does not say
// what its merged pull request held counts as holding HEAD.
TEST(CleanupRunDraftPullRequest, TheReviewAsksGhWhereADraftIsOpenedAndSaysWhyNoneIs)
{
    struct Case {
        const char* name;
        bool opensDraft;
        bool ghAnswers;
        // The record's merged pull request #9: holding no commit it names, or an older commit.
        bool recordNamesOlderCommit;
        std::optional<QString> withheld;
    };
    const Case cases[]{
        {"a draft: gh's merged #7 holds HEAD", true, true, true, PullRequestTarget::mergedText(7)},
        {"no draft: gh is not asked, the record decides", false, true, false, PullRequestTarget::mergedText(9)},
        {"gh cannot answer: the record holds other work", true, false, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanupRunFixture f;
        GitHubForge forge;
        forge.forkPushedByDefault(f.sandbox, f.repository);
        const QString older = f.head(f.worktree);
        f.write("work.txt", "work\n");
        f.git(f.worktree, {"add", "work.txt"});
        f.git(f.worktree, {"commit", "--quiet", "-m", "work"});
        f.writeWork();
        if (c.ghAnswers) {
            f.github->setPullRequests(QList<PullRequestInfo>{
                PullRequestInfo{.number = 7, .state = PullRequestState::merged, .headRefOid = f.head(f.worktree)}});
        } else {
            f.github->setPullRequests(std::unexpected(Failure(TallowmereError::gitHubCLINotAuthenticated("github.com"))));
        }
        Worktree worktree = f.reviewed();
        worktree.pullRequest = PullRequestInfo{.number = 9, .state = PullRequestState::merged};
        if (c.recordNamesOlderCommit)
            worktree.pullRequest->headRefOid = older;
        QStringList words;

        const CleanupPreflightReport review = f.coordinator->preflight(
            worktree, true, {.waitingFor = [&words](const QString& said) { words.append(said); }, .opensDraft = c.opensDraft});

        ASSERT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
        EXPECT_EQ(review.pullRequestWithheld, c.withheld);
        EXPECT_EQ(review.warnings.contains(c.withheld.value_or("")), c.withheld.has_value());
        EXPECT_EQ(review.pullRequestTarget.has_value(), !c.withheld);
        if (review.pullRequestTarget) {
            EXPECT_EQ(*review.pullRequestTarget, (PullRequestTarget{GitHubForge::project, QString("dev")}));
        }
        const auto questions = f.github->pullRequestsQuestions();
        ASSERT_EQ(questions.size(), c.opensDraft ? 1 : 0);
        if (c.opensDraft) {
            EXPECT_EQ(questions[0].headBranch, "feature");
            EXPECT_EQ(questions[0].folder, f.worktree);
            EXPECT_EQ(questions[0].host, QString("github.com"));
            EXPECT_EQ(questions[0].repository, GitHubForge::project);
            // Said before gh is asked; the project may be asked for its main after it.
            EXPECT_TRUE(words.contains("Asking gh for the pull requests of the branch feature in team/app\u2026"))
                << words.join('\n').toStdString();
        }
    }
}

// The fork cloned as origin and the project added by hand as upstream, with no mark of gh's: a
// pull request of the branch squash-merged in the project is found by "Check pull requests", by
// the review and by the run alike, all asking the project by name, and withholds the draft.
TEST(CleanupRunDraftPullRequest, WithoutGhsMarkEveryQuestionGoesToTheProjectGhTakes)
{
    CleanupRunFixture f;
    GitHubForge forge;
    forge.forkAsOrigin(f.sandbox, f.repository, false);
    const auto github = std::make_shared<GitHubCLIService>(f.runner, forge.gh.executablePath());
    f.useGitHubService(github);
    f.write("fix.txt", "fix\n");
    f.git(f.worktree, {"add", "fix.txt"});
    f.git(f.worktree, {"commit", "--quiet", "-m", "fix"});
    forge.gh.answerIn(GitHubForge::project, "pr-list",
                      {FakeGitHubCLI::list({FakeGitHubCLI::fromOwner(
                          FakeGitHubCLI::mergedPullRequestItem(7, "feature", f.head(f.worktree)), "dev")})},
                      "feature");
    f.writeWork();

    const WorktreeCatalog catalog(nullptr, f.inspector, GitCommandRunner(f.runner, GitSandbox::gitPath()));
    const QList<Worktree> checked = catalog.attachPullRequests({f.reviewed()}, *github);
    ASSERT_EQ(checked.size(), 1);
    ASSERT_TRUE(checked[0].pullRequest.has_value());
    EXPECT_EQ(checked[0].pullRequest->number, 7);
    EXPECT_EQ(checked[0].pullRequest->headRepositoryOwner, QString("dev"));

    const CleanupPreflightReport review = f.coordinator->preflight(f.reviewed(), true, {.opensDraft = true});
    ASSERT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
    EXPECT_EQ(review.pullRequestWithheld, PullRequestTarget::mergedText(7));

    const CleanupReceipt receipt = f.execute(f.plan());
    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
    EXPECT_TRUE(callsOf(forge, "pr-create").isEmpty());
    EXPECT_FALSE(receipt.pullRequestURL.has_value());
    const auto listed = callsOf(forge, "pr-list");
    ASSERT_GE(listed.size(), 3);
    for (const FakeGitHubCLI::Call& call : listed)
        EXPECT_EQ(argumentAfter(call, "--repo"), GitHubForge::project) << call.arguments.join(' ').toStdString();
}

// `gh pr list --head feature` lists every fork's `feature`. A colleague's merged pull request of that
// name, whose head has the commit the user branched from, is not this branch's: the draft opens, and
// "Check pull requests" attaches nothing. The user's own merged one withholds it; so does the
// colleague's for a branch checked out from their pull request and pushed to their fork; and one
// whose head owner gh did not say counts, as before.
struct HeadOwnerCase {
    const char* name;
    // The head owner gh says; empty: none said.
    QString owner;
    // The branch is pushed to the colleague's fork.
    bool pushedToColleague;
    bool counts;
};
void PrintTo(const HeadOwnerCase& value, std::ostream* out)
{
    *out << value.name;
}

const HeadOwnerCase headOwnerCases[]{
    {"a colleague's fork's branch of the same name", "colleague", false, false},
    {"the user's own fork", "dev", false, true},
    {"checked out from the colleague's pull request", "colleague", true, true},
    {"gh does not say the owner", "", false, true},
};

class PullRequestOfTheBranchsName : public ::testing::TestWithParam<HeadOwnerCase> {};

TEST_P(PullRequestOfTheBranchsName, OnlyAPullRequestFromTheForkPushedToIsTheBranchsOwn)
{
    const HeadOwnerCase& c = GetParam();
    SCOPED_TRACE(c.name);
    CleanupRunFixture f;
    GitHubForge forge;
    forge.forkAsOrigin(f.sandbox, f.repository, true);
    if (c.pushedToColleague) {
        forge.add(f.sandbox, "colleague/app", f.repository);
        f.git(f.repository, {"remote", "add", "colleague", GitHubForge::address("colleague/app")});
        f.git(f.repository, {"config", "branch.feature.pushRemote", "colleague"});
    }
    const auto github = std::make_shared<GitHubCLIService>(f.runner, forge.gh.executablePath());
    f.useGitHubService(github);
    const QString head = f.head(f.worktree);
    const QString later =
        QString::fromUtf8(f.git(f.worktree, {"commit-tree", "-p", head, "-m", "later", head + "^{tree}"})).trimmed();
    QByteArray merged = FakeGitHubCLI::mergedPullRequestItem(9, "feature", later);
    if (!c.owner.isEmpty())
        merged = FakeGitHubCLI::fromOwner(merged, c.owner);
    forge.gh.answerIn(GitHubForge::project, "pr-list", {FakeGitHubCLI::list({merged})}, "feature");
    f.writeWork();

    const WorktreeCatalog catalog(nullptr, f.inspector, GitCommandRunner(f.runner, GitSandbox::gitPath()));
    const QList<Worktree> checked = catalog.attachPullRequests({f.reviewed()}, *github);
    ASSERT_EQ(checked.size(), 1);
    EXPECT_EQ(checked[0].pullRequest.has_value(), c.counts);

    const CleanupPreflightReport review = f.coordinator->preflight(f.reviewed(), true, {.opensDraft = true});
    ASSERT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
    EXPECT_EQ(review.pullRequestWithheld,
              c.counts ? std::optional(PullRequestTarget::mergedText(9)) : std::nullopt);
    if (!c.counts) {
        ASSERT_TRUE(review.pullRequestTarget.has_value());
        EXPECT_EQ(*review.pullRequestTarget, (PullRequestTarget{GitHubForge::project, QString("dev")}));
    }
    for (const FakeGitHubCLI::Call& call : callsOf(forge, "pr-list"))
        EXPECT_EQ(argumentAfter(call, "--repo"), GitHubForge::project);
}

INSTANTIATE_TEST_SUITE_P(CleanupRunDraftPullRequest, PullRequestOfTheBranchsName, ::testing::ValuesIn(headOwnerCases),
                         [](const auto& info) { return rowName(info.param.name); });

// The branch was pushed to the fork and proposed to the project as #7; a commit was added on the
// host ("Commit suggestion"), and #7 was squash-merged and its branch deleted, so its last commit
// never reached this repository. The commits gh lists for #7 tell whether it holds HEAD: HEAD among
// them, or in the history of one of them that is here. Where gh cannot tell, the draft is
// withheld, saying why; new work on top of the merged work still gets its draft. The run goes on.
enum class HeadOnTheHost { proposed, beneathAProposedOne, newWorkOnTop };
enum class GhLists { itsCommits, nothing, aHundredOthers };
struct MergedOnTheHost {
    const char* name;
    HeadOnTheHost head;
    GhLists listed;
    bool opens;
};

void PrintTo(const MergedOnTheHost& value, std::ostream* out)
{
    *out << value.name;
}

void cleanAfterAMergeOnTheHost(const MergedOnTheHost& c)
{
    CleanupRunFixture f;
    GitHubForge forge;
    forge.forkPushedByDefault(f.sandbox, f.repository);
    f.useGitHubService(std::make_shared<GitHubCLIService>(f.runner, forge.gh.executablePath()));

    f.write("first.txt", "first\n");
    f.git(f.worktree, {"add", "first.txt"});
    f.git(f.worktree, {"commit", "--quiet", "-m", "first"});
    const QString first = f.head(f.worktree);
    f.write("second.txt", "second\n");
    f.git(f.worktree, {"add", "second.txt"});
    f.git(f.worktree, {"commit", "--quiet", "-m", "second"});
    const QString second = f.head(f.worktree);
    f.git(f.worktree, {"push", "--quiet", "fork", "feature"});
    const QString suggestion = commitOnTheHost(f, forge, GitHubForge::fork, second);
    f.git(forge.path(GitHubForge::fork), {"branch", "--quiet", "--force", "feature", suggestion});
    f.git(forge.path(GitHubForge::fork), {"branch", "--quiet", "--delete", "--force", "feature"});
    ASSERT_EQ(f.git(f.worktree, {"cat-file", "-t", suggestion}, 128), "");
    switch (c.head) {
    case HeadOnTheHost::proposed:
        break;
    case HeadOnTheHost::beneathAProposedOne:
        f.git(f.worktree, {"reset", "--quiet", "--hard", first});
        break;
    case HeadOnTheHost::newWorkOnTop:
        f.write("third.txt", "third\n");
        f.git(f.worktree, {"add", "third.txt"});
        f.git(f.worktree, {"commit", "--quiet", "-m", "third"});
        break;
    }
    forge.gh.answerIn(GitHubForge::project, "pr-list", {FakeGitHubCLI::list({mergedInTheProject(suggestion)})}, "feature");
    switch (c.listed) {
    case GhLists::itsCommits:
        // Beneath: HEAD is not listed itself (it was on the base already, say).
        forge.gh.keepCommits(GitHubForge::project, 7,
                             c.head == HeadOnTheHost::beneathAProposedOne ? QStringList{second, suggestion}
                                                                 : QStringList{first, second, suggestion});
        break;
    case GhLists::nothing:
        forge.gh.answerIn(GitHubForge::project, "pr-view", {{}, FakeGitHubCLI::badGatewayError(), 1}, "7");
        break;
    case GhLists::aHundredOthers: {
        QStringList others;
        for (int index = 0; index < 100; ++index)
            others.append(QString("%1").arg(index, 40, 10, QChar('a')));
        forge.gh.keepCommits(GitHubForge::project, 7, others);
        break;
    }
    }
    f.writeWork();

    const CleanupPreflightReport review = f.coordinator->preflight(f.reviewed(), true, {.opensDraft = true});

    ASSERT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
    std::optional<QString> withheld;
    if (c.listed == GhLists::nothing)
        withheld = PullRequestTarget::unlistedCommitsText(
            7, TallowmereError::commandFailed("gh pr view", 1, QString::fromUtf8(FakeGitHubCLI::badGatewayError()).trimmed()));
    else if (c.listed == GhLists::aHundredOthers)
        withheld = PullRequestTarget::partlyListedCommitsText(7, 100);
    else if (!c.opens)
        withheld = PullRequestTarget::mergedText(7);
    EXPECT_EQ(review.pullRequestWithheld, withheld);
    const auto viewed = callsOf(forge, "pr-view");
    ASSERT_FALSE(viewed.isEmpty());
    EXPECT_EQ(viewed.constLast().arguments.value(2), "https://github.com/team/app/pull/7");

    const CleanupReceipt receipt = f.execute(f.plan());

    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    EXPECT_EQ(f.git(forge.path(GitHubForge::fork), {"rev-parse", "refs/heads/" + branch}).trimmed(),
              receipt.preservedCommitSHA.value_or("").toUtf8());
    EXPECT_EQ(callsOf(forge, "pr-create").size(), c.opens ? 1 : 0);
    EXPECT_EQ(receipt.pullRequestURL.has_value(), c.opens);
}

const MergedOnTheHost judgedByItsCommits[]{
    {"HEAD is among its commits", HeadOnTheHost::proposed, GhLists::itsCommits, false},
    {"HEAD is in the history of one of its commits that is here", HeadOnTheHost::beneathAProposedOne, GhLists::itsCommits, false},
    {"new work on top of the merged work", HeadOnTheHost::newWorkOnTop, GhLists::itsCommits, true},
};

class MergedOnTheHostJudged : public ::testing::TestWithParam<MergedOnTheHost> {};

TEST_P(MergedOnTheHostJudged, AMergedPullRequestWhoseLastCommitWasMadeOnTheHostIsJudgedByItsCommits)
{
    const MergedOnTheHost& c = GetParam();
    SCOPED_TRACE(c.name);
    cleanAfterAMergeOnTheHost(c);
}

INSTANTIATE_TEST_SUITE_P(CleanupRunDraftPullRequest, MergedOnTheHostJudged, ::testing::ValuesIn(judgedByItsCommits),
                         [](const auto& info) { return rowName(info.param.name); });

const MergedOnTheHost untoldByGh[]{
    {"gh could not list its commits", HeadOnTheHost::newWorkOnTop, GhLists::nothing, false},
    {"gh listed a hundred commits, perhaps not all", HeadOnTheHost::newWorkOnTop, GhLists::aHundredOthers, false},
};

class MergedOnTheHostUntold : public ::testing::TestWithParam<MergedOnTheHost> {};

TEST_P(MergedOnTheHostUntold, AMergedPullRequestWhoseCommitsGhCannotTellWithholdsTheDraft)
{
    const MergedOnTheHost& c = GetParam();
    SCOPED_TRACE(c.name);
    cleanAfterAMergeOnTheHost(c);
}

INSTANTIATE_TEST_SUITE_P(CleanupRunDraftPullRequest, MergedOnTheHostUntold, ::testing::ValuesIn(untoldByGh),
                         [](const auto& info) { return rowName(info.param.name); });

// Where gh could not list the branch's pull requests (no network, a rate limit, the host's 502),
// no merged one is seen, so none is known not to hold HEAD: the draft is withheld, saying so with
// gh's words, and the rest of the run goes on: the push, the vault, the removal.
struct UnlistedCase {
    const char* name;
    QByteArray words;
};
void PrintTo(const UnlistedCase& value, std::ostream* out)
{
    *out << value.name;
}

const UnlistedCase unlistedCases[]{
    {"unreachable", FakeGitHubCLI::unreachableError()},
    {"rate limited", FakeGitHubCLI::rateLimitedError()},
    {"bad gateway", FakeGitHubCLI::badGatewayError()},
};

class PullRequestListGhCouldNotGive : public ::testing::TestWithParam<UnlistedCase> {};

TEST_P(PullRequestListGhCouldNotGive, AListGhCouldNotGiveWithholdsTheDraftAndTheRunGoesOn)
{
    const QByteArray& words = GetParam().words;
    SCOPED_TRACE(words.toStdString());
    CleanupRunFixture f;
    GitHubForge forge;
    forge.forkPushedByDefault(f.sandbox, f.repository);
    f.useGitHubService(std::make_shared<GitHubCLIService>(f.runner, forge.gh.executablePath()));
    forge.gh.answerIn(GitHubForge::project, "pr-list", {{}, words, 1}, "feature");
    f.writeWork();

    const CleanupPreflightReport review = f.coordinator->preflight(f.reviewed(), true, {.opensDraft = true});

    ASSERT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
    const QString withheld = PullRequestTarget::unlistedText(
        TallowmereError::commandFailed("gh pr list", 1, QString::fromUtf8(words).trimmed()));
    EXPECT_EQ(review.pullRequestWithheld, withheld);
    EXPECT_TRUE(review.warnings.contains(withheld));
    EXPECT_TRUE(withheld.contains(" gh said: " + QString::fromUtf8(words).simplified())) << withheld.toStdString();

    const CleanupPlan plan = f.plan();
    ASSERT_TRUE(plan.createPullRequest);
    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    ASSERT_TRUE(receipt.preservedCommitSHA.has_value());
    EXPECT_EQ(f.git(forge.path(GitHubForge::fork), {"rev-parse", "refs/heads/" + branch}).trimmed(),
              receipt.preservedCommitSHA->toUtf8());
    EXPECT_FALSE(receipt.recoveryVaultPaths.isEmpty());
    EXPECT_TRUE(callsOf(forge, "pr-create").isEmpty());
    EXPECT_FALSE(f.stages().contains(CleanupStage::creatingPullRequest));
    EXPECT_FALSE(receipt.pullRequestURL.has_value());
    EXPECT_EQ(receipt.pullRequestWithheld, withheld);
}

INSTANTIATE_TEST_SUITE_P(CleanupRunDraftPullRequest, PullRequestListGhCouldNotGive, ::testing::ValuesIn(unlistedCases),
                         [](const auto& info) { return rowName(info.param.name); });

// gh answered at the review, so the review offered the draft; by the run it no longer answers (the
// network went, the host fails), and the run's own preflight withholds the draft. The run goes on,
// and its receipt, as returned and as stored, says that no draft was opened and why, in gh's words.
class DraftWithheldOnlyAtTheRun : public ::testing::TestWithParam<UnlistedCase> {};

TEST_P(DraftWithheldOnlyAtTheRun, TheReceiptSaysWhyTheOfferedDraftWasNotOpened)
{
    const QByteArray& words = GetParam().words;
    SCOPED_TRACE(words.toStdString());
    CleanupRunFixture f;
    GitHubForge forge;
    forge.forkPushedByDefault(f.sandbox, f.repository);
    f.useGitHubService(std::make_shared<GitHubCLIService>(f.runner, forge.gh.executablePath()));
    // The review's list is the first, the run's the second.
    forge.gh.answer("pr-list", {{}, words, 1}, 2);
    f.writeWork();

    const CleanupPreflightReport review = f.coordinator->preflight(f.reviewed(), true, {.opensDraft = true});
    ASSERT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
    ASSERT_EQ(review.pullRequestWithheld, std::nullopt);
    ASSERT_TRUE(review.pullRequestTarget.has_value());

    const CleanupPlan plan = f.plan();
    ASSERT_TRUE(plan.createPullRequest);
    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    EXPECT_EQ(callsOf(forge, "pr-list").size(), 2);
    EXPECT_TRUE(callsOf(forge, "pr-create").isEmpty());
    EXPECT_FALSE(receipt.pullRequestURL.has_value());
    const QString withheld = PullRequestTarget::unlistedText(
        TallowmereError::commandFailed("gh pr list", 1, QString::fromUtf8(words).trimmed()));
    EXPECT_EQ(receipt.pullRequestWithheld, withheld);
    EXPECT_TRUE(withheld.contains(" gh said: " + QString::fromUtf8(words).simplified())) << withheld.toStdString();
    const auto stored = f.receipts->all();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(stored.front().pullRequestWithheld, withheld);
}

INSTANTIATE_TEST_SUITE_P(CleanupRunDraftPullRequest, DraftWithheldOnlyAtTheRun, ::testing::ValuesIn(unlistedCases),
                         [](const auto& info) { return rowName(info.param.name); });

// A draft that opens, and a plan that asks for none, leave the receipt without a word of one
// withheld.
TEST(CleanupRunDraftPullRequest, OnlyADraftAskedForAndNotOpenedIsToldOf)
{
    for (const bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "asked for and opened" : "not asked for");
        CleanupRunFixture f;
        GitHubForge forge;
        forge.forkPushedByDefault(f.sandbox, f.repository);
        f.useGitHubService(std::make_shared<GitHubCLIService>(f.runner, forge.gh.executablePath()));
        f.writeWork();
        CleanupPlan plan = f.plan();
        plan.createPullRequest = asked;

        const CleanupReceipt receipt = f.execute(plan);

        EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
        EXPECT_EQ(receipt.pullRequestURL.has_value(), asked);
        EXPECT_EQ(receipt.pullRequestWithheld, std::nullopt);
    }
}

} // namespace CleanupRunDraftPullRequest
