#include "Services/Cleanup/DraftPullRequest/PullRequestTarget.h"
#include "Services/Cleanup/Run/CleanupCoordinator.h"
#include "Services/Git/Discovery/WorktreeCatalog.h"
#include "Services/GitHub/GitHubCLIService.h"
#include "Support/CleanupRunFixture.h"
#include "Support/GitHubForge.h"
#include "Support/RecoveryBranch.h"
#include "Support/RowName.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/UserSshConfig.h"

#include <QFileInfo>

#include <gtest/gtest.h>

// The draft pull request of a project whose remote is not on github.com: a GitLab server, a
// company's GitHub Enterprise server, an ssh alias of either. gh serves only the GitHub hosts it is
// signed in to; github.com holds a repository of the same owner and name ("team/app", the stand-in
// gh's), which is another's and is never asked about for a project elsewhere.
namespace DraftPullRequestHost {

// The ssh configuration of the user's: an alias of github.com for a second account's key, and one
// of a GitLab server.
const QByteArray userSshConfig = "Host gh-work\n"
                                 "  HostName github.com\n"
                                 "  IdentityFile ~/.ssh/work\n"
                                 "Host gl-work\n"
                                 "  HostName gitlab.example.com\n";

struct HostCase {
    const char* name;
    // Where origin, the project "team/app", is.
    QString address;
    // The hosts gh is signed in to.
    QStringList signedIn;
    // The host gh is asked on where a draft opens; absent: none opens, and gh is asked nothing.
    std::optional<QString> askedOn;
    // Why none opens: the address's host and the one ssh takes it for.
    GitHubRemoteHost withheldFor;
};
void PrintTo(const HostCase& value, std::ostream* out)
{
    *out << value.name;
}

const QStringList gitHubOnly{"github.com"};
const QStringList withEnterprise{"github.com", "ghe.example.com"};

const HostCase hostCases[]{
    {"a GitLab server", "git@gitlab.example.com:team/app.git", gitHubOnly, std::nullopt, {"gitlab.example.com", {}, {}}},
    {"an ssh alias of a GitLab server", "git@gl-work:team/app.git", gitHubOnly, std::nullopt,
     {"gl-work", QString("gitlab.example.com"), {}}},
    {"an enterprise host gh is not signed in to", "ssh://git@ghe.example.com/team/app.git", gitHubOnly, std::nullopt,
     {"ghe.example.com", {}, {}}},
    {"an enterprise host gh is signed in to", "git@ghe.example.com:team/app.git", withEnterprise,
     QString("ghe.example.com"), {}},
    {"an ssh alias of github.com in the ssh config", "git@gh-work:team/app.git", gitHubOnly, QString("github.com"), {}},
    {"an alias named after github.com that nobody can tell", "git@github.com-work:team/app.git", gitHubOnly,
     QString("github.com"), {}},
};

class DraftOfAProjectElsewhere : public ::testing::TestWithParam<HostCase> {};

TEST_P(DraftOfAProjectElsewhere, ADraftOpensOnlyOnAGitHubHostGhIsSignedInToAndTheRunGoesOn)
{
    const HostCase& c = GetParam();
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(UserSshConfig::sshInstalled());
    const UserSshConfig ssh(userSshConfig);
    CleanupRunFixture f;
    GitHubForge forge;
    forge.projectAt(f.sandbox, f.repository, c.address);
    QByteArray status;
    for (const QString& host : c.signedIn)
        status += FakeGitHubCLI::signedInStatus(host);
    forge.gh.answer("auth-status", {{}, status});
    forge.gh.serveHost("ghe.example.com");
    f.useGitHubService(std::make_shared<GitHubCLIService>(f.runner, forge.gh.executablePath()));
    f.writeWork();

    // The review's word where none opens (where one does, the run shows it).
    if (!c.askedOn) {
        const CleanupPreflightReport review = f.coordinator->preflight(f.reviewed(), true, {.opensDraft = true});
        ASSERT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
        const QString withheld = PullRequestTarget::notOnGitHubText(GitHubForge::project, c.withheldFor);
        EXPECT_EQ(review.pullRequestWithheld, withheld);
        EXPECT_EQ(review.warnings.count(withheld), 1) << review.warnings.join(" | ").toStdString();
        EXPECT_FALSE(review.pullRequestTarget.has_value());
    }

    const CleanupPlan plan = f.plan();
    ASSERT_TRUE(plan.createPullRequest);
    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or("").toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    ASSERT_TRUE(receipt.preservedCommitSHA.has_value());
    EXPECT_EQ(f.git(forge.path(GitHubForge::project), {"rev-parse", "refs/heads/" + branch}).trimmed(),
              receipt.preservedCommitSHA->toUtf8());
    EXPECT_EQ(f.stages().contains(CleanupStage::creatingPullRequest), c.askedOn.has_value());
    // gh is asked about the project only on the host it is on, and told that host.
    QList<FakeGitHubCLI::Call> asked = forge.gh.calls();
    asked.removeIf([](const FakeGitHubCLI::Call& call) { return !call.command.startsWith("pr-"); });
    QStringList created;
    for (const FakeGitHubCLI::Call& call : asked) {
        EXPECT_EQ(call.repository, GitHubForge::project) << call.arguments.join(' ').toStdString();
        EXPECT_EQ(call.environment.value("GH_HOST"), c.askedOn.value_or("")) << call.arguments.join(' ').toStdString();
        EXPECT_EQ(call.host, c.askedOn.value_or("")) << call.arguments.join(' ').toStdString();
        if (call.command == "pr-create")
            created.append(call.command);
    }
    EXPECT_EQ(asked.isEmpty(), !c.askedOn);
    EXPECT_EQ(created.size(), c.askedOn ? 1 : 0);
    EXPECT_EQ(receipt.pullRequestURL,
              c.askedOn ? std::optional("https://" + *c.askedOn + "/team/app/pull/101") : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(CleanupRunDraftPullRequestHost, DraftOfAProjectElsewhere, ::testing::ValuesIn(hostCases),
                         [](const auto& info) { return rowName(info.param.name); });

// GitHub's own pattern for a second account's key: "Host github.com-work" with "HostName
// github.com" in the ssh config, origin "git@github.com-work:team/app.git". The user's environment
// names their company's GitHub Enterprise server as GH_HOST, and that server holds a repository of
// the same name. Every question about the project, "Check pull requests"'s, the review's and the
// run's (the base branch, the branch's pull requests, the draft), tells gh github.com, whether gh
// lists a sign-in there or lists none at all, and where gh's own mark names the project with its host.
struct AliasCase {
    const char* name;
    QStringList signedIn;
    // gh's mark on origin (remote.origin.gh-resolved); empty: none.
    QString mark;
};
void PrintTo(const AliasCase& value, std::ostream* out)
{
    *out << value.name;
}

const AliasCase aliasCases[]{
    {"gh lists no sign-in", {}},
    {"gh is signed in to github.com and the company's server", withEnterprise},
    {"gh's mark names the project on github.com", withEnterprise, "github.com/team/app"},
};

class GitHubComThroughAnAlias : public ::testing::TestWithParam<AliasCase> {};

TEST_P(GitHubComThroughAnAlias, EveryQuestionAboutTheProjectTellsGhGitHubComWhateverTheEnvironmentNames)
{
    const AliasCase& c = GetParam();
    ASSERT_TRUE(UserSshConfig::sshInstalled());
    const UserSshConfig ssh("Host github.com-work\n"
                            "  HostName github.com\n"
                            "  IdentityFile ~/.ssh/work\n");
    const ScopedEnvironmentVariable companyHost("GH_HOST", QByteArray("ghe.example.com"));
    CleanupRunFixture f;
    GitHubForge forge;
    forge.projectAt(f.sandbox, f.repository, "git@github.com-work:team/app.git");
    if (!c.mark.isEmpty())
        f.git(f.repository, {"config", "remote.origin.gh-resolved", c.mark});
    QByteArray status;
    for (const QString& host : c.signedIn)
        status += FakeGitHubCLI::signedInStatus(host);
    forge.gh.answer("auth-status", {{}, status});
    forge.gh.serveHost("ghe.example.com");
    const auto github = std::make_shared<GitHubCLIService>(f.runner, forge.gh.executablePath());
    f.useGitHubService(github);
    f.writeWork();

    const WorktreeCatalog catalog(nullptr, f.inspector, GitCommandRunner(f.runner, GitSandbox::gitPath()));
    const auto check = catalog.checkPullRequests({f.reviewed()}, *github);
    EXPECT_TRUE(check.unanswered.isEmpty());
    const CleanupPreflightReport review = f.coordinator->preflight(f.reviewed(), true, {.opensDraft = true});
    ASSERT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
    EXPECT_EQ(review.pullRequestWithheld, std::nullopt);
    // The run asks gh for the base branch too, as where the inspection does not know it.
    CleanupPlan plan = f.plan();
    ASSERT_TRUE(plan.createPullRequest);
    plan.worktree.tracking.defaultBranch.reset();
    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or("").toStdString();
    EXPECT_EQ(receipt.pullRequestURL, QString("https://github.com/team/app/pull/101"));
    QStringList asked;
    for (const FakeGitHubCLI::Call& call : forge.gh.calls()) {
        if (call.command == "version" || call.command == "auth-status")
            continue;
        asked.append(call.command);
        EXPECT_EQ(call.environment.value("GH_HOST"), "github.com") << call.arguments.join(' ').toStdString();
        if (call.command != "repo-view") {
            EXPECT_EQ(call.repository, GitHubForge::project) << call.arguments.join(' ').toStdString();
        }
    }
    for (const char* command : {"pr-list", "repo-view", "pr-create"})
        EXPECT_TRUE(asked.contains(command)) << command << " in " << asked.join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(CleanupRunDraftPullRequestHost, GitHubComThroughAnAlias, ::testing::ValuesIn(aliasCases),
                         [](const auto& info) { return rowName(info.param.name); });

} // namespace DraftPullRequestHost
