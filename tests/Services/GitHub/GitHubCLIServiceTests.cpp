/*
 * Tests the service that drives the gh command line tool: its status report, how it finds, lists
 * and creates pull requests, reads a pull request's commits and the default branch, and which host
 * and tokens each gh call gets. Most tests run a FakeGitHubCLI, whose scripted answers are keyed
 * by a command name and, where given, a call number, through a RecordingProcessRunner that keeps
 * each CommandInvocation, so a test can check arguments, timeouts, working folder and environment
 * afterwards. ScopedEnvironment and PrivateTemporaryFolder change this process's environment for
 * one test and put it back, and FailingRunner turns chosen commands into time-outs. One test runs
 * the installed gh itself.
 */
#include "Services/GitHub/GitHubCLIService.h"
#include "Services/GitHub/UnavailableGitHubService.h"
#include "Support/FakeGitHubCLI.h"
#include "Support/RecordingProcessRunner.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Answer = FakeGitHubCLI::Answer;

// The JSON fields every `gh pr list` is expected to ask for, in this order;
// PullRequestListCommandAndChoice compares the whole argument list, so a field the service adds or
// moves must be added or moved here too.
const QString Fields =
    "number,title,state,isDraft,url,mergedAt,closedAt,headRefName,headRefOid,baseRefName,headRepositoryOwner,isCrossRepository";

// Sets environment variables of this test process for one test and puts the old values back.
class ScopedEnvironment {
public:
    // Remembers the value before changing it, so the destructor can put it back; a name set twice
    // is remembered twice.
    void set(const char* name, const QByteArray& value)
    {
        // Must come before qputenv, or the value remembered would be the new one.
        remember(name);
        qputenv(name, value);
    }
    // Like set, but leaves the name unset, so gh cannot read a value the developer's shell happens
    // to have.
    void unset(const char* name)
    {
        remember(name);
        qunsetenv(name);
    }
    // Restores newest first, so when one name was changed twice the oldest remembered value is
    // applied last and wins. Example: TMPDIR was /a, set to /b, then to /c; m_saved holds /a then
    // /b; restoring /b and then /a leaves /a, the value from before the test.
    ~ScopedEnvironment()
    {
        for (auto saved = m_saved.rbegin(); saved != m_saved.rend(); ++saved) {
            // A name that was unset before is unset again, not set to an empty value, which a
            // program may read differently.
            if (saved->second)
                qputenv(saved->first, *saved->second);
            else
                qunsetenv(saved->first);
        }
    }

private:
    // Checks qEnvironmentVariableIsSet before reading, since qgetenv gives an empty array both for
    // an unset name and for one set to empty, and the two must be restored differently.
    void remember(const char* name)
    {
        m_saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    // The name is kept as a pointer, not copied; every caller here passes a string literal, which
    // outlives this object.
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

// Runs commands for real, except those `fails` picks: they fail as a time-out would, after
// `observe` has looked at the moment.
class FailingRunner final : public ProcessRunning {
public:
    // Picks nothing by default, so an unconfigured FailingRunner runs every command through the
    // real runner.
    std::function<bool(const CommandInvocation&)> fails = [](const CommandInvocation&) { return false; };
    // Called only for picked commands, just before their failure is returned.
    std::function<void(const CommandInvocation&)> observe = [](const CommandInvocation&) {};

    // A picked command is never started: observe sees the invocation, then a commandTimedOut
    // failure built from the invocation's display name and timeout is returned, so the service
    // takes the path it takes for a time-out.
    Result<CommandResult> run(const CommandInvocation& invocation, std::stop_token stop = {}) override
    {
        // The stop token is passed on, so commands not picked can still be cancelled.
        if (!fails(invocation))
            return m_inner.run(invocation, std::move(stop));
        // Runs while whatever the service prepared for the command still exists;
        // BodyFileIsRemovedWhenCreationFails uses it to see that the body file named by the last
        // argument is present during the run.
        observe(invocation);
        return std::unexpected(Failure(TallowmereError::commandTimedOut(invocation.displayName(), invocation.timeout.count())));
    }

private:
    // Runs everything not picked for real, so the fake gh script still answers those commands.
    SystemProcessRunner m_inner;
};

// A temporary folder of the test's own as the user's temporary folder, so the body files seen
// are this test's.
struct PrivateTemporaryFolder {
    // Built before environment, so the folder exists before TMPDIR names it; destroyed after it,
    // so TMPDIR is put back while the folder still exists.
    TemporaryFolder folder;
    ScopedEnvironment environment;
    // QFile::encodeName turns the path into the local 8-bit form the environment holds.
    PrivateTemporaryFolder() { environment.set("TMPDIR", QFile::encodeName(folder.path())); }
};

// A fresh fake gh, runner and repository folder for each test. Members are built in declaration
// order, so runner and gh must stay above service, which is built from them.
class GitHubCLI : public ::testing::Test {
protected:
    // Declared first, so TMPDIR names this test's own folder before the service or any body file
    // exists, and is put back last.
    PrivateTemporaryFolder temporary;
    FakeGitHubCLI gh;
    // Keeps every CommandInvocation the service hands it; tests read them back with invocations(),
    // in the order run.
    std::shared_ptr<RecordingProcessRunner> runner = std::make_shared<RecordingProcessRunner>();
    GitHubCLIService service{runner, gh.executablePath()};
    // An empty folder standing for the repository that gh runs in; a path inside it that names no
    // file serves as a gh executable that cannot be started.
    TemporaryFolder repository;

    // Scripts the answer to a `pr list` call as a JSON list of the given items; the tests below
    // pass 1 and 2 for the first and second `pr list` of a creation, and leave the default 0 where
    // every list gets the same answer.
    void answerList(const QList<QByteArray>& items, int call = 0) const
    {
        gh.answer("pr-list", {FakeGitHubCLI::list(items)}, call);
    }
    // Looks up the pull request of the branch "feature"; a failed lookup is reported as a test
    // failure and turned into nullopt, so callers only compare the found value.
    std::optional<PullRequestInfo> find(const std::optional<QString>& host = std::nullopt)
    {
        const auto found = service.findPullRequest("feature", repository.path(), host);
        // gtest builds the streamed message only when the check fails, so error() is called only
        // when there is no value.
        EXPECT_TRUE(found.has_value()) << found.error().description().toStdString();
        return found.value_or(std::nullopt);
    }
    // Body files this system left in the temporary folder.
    static QStringList bodyFiles()
    {
        // Hidden files are listed too, so a body file whose name starts with a dot would still be
        // found.
        return QDir(QDir::tempPath()).entryList({"tallowmere-pr-*"}, QDir::Files | QDir::Hidden);
    }
};

// status() asks gh for its version, then for its sign-ins; it is called twice below, so four
// invocations are recorded and only the first pair is checked.
TEST_F(GitHubCLI, StatusReportsVersionAndSignedInHosts)
{
    gh.answer("version", {FakeGitHubCLI::versionOutput()});
    // Two sign-in lines on standard error; both hosts are expected in the order written.
    gh.answer("auth-status", {{}, FakeGitHubCLI::signedInStatus("github.com") + FakeGitHubCLI::signedInStatus("ghe.example.com")});
    GitHubIntegrationStatus expected;
    expected.isInstalled = true;
    expected.version = "gh version 2.23.0 (2023-02-27 Debian 2.23.0+dfsg1-1)";
    expected.authenticatedHosts = {"github.com", "ghe.example.com"};
    expected.executablePath = gh.executablePath();
    EXPECT_EQ(service.status(), expected);
    EXPECT_TRUE(service.status().isAuthenticated());

    const auto invocations = runner->invocations();
    // Two runs of status(), two commands each; a second run is not served from a stored answer.
    ASSERT_EQ(invocations.size(), 4);
    EXPECT_EQ(invocations[0].arguments, QStringList{"--version"});
    // The version query gets 15 seconds and the sign-in query 20; neither runs inside a
    // repository.
    EXPECT_EQ(invocations[0].timeout, 15s);
    EXPECT_EQ(invocations[0].currentDirectory, std::nullopt);
    EXPECT_EQ(invocations[1].arguments, (QStringList{"auth", "status"}));
    EXPECT_EQ(invocations[1].timeout, 20s);
    EXPECT_EQ(invocations[1].currentDirectory, std::nullopt);
    // The sign-in query runs with prompts and the update notice off and GIT_ASKPASS naming a
    // program that exits at once with failure, so gh has nothing that could wait on the user.
    EXPECT_EQ(invocations[1].environment.value("GH_PROMPT_DISABLED"), "1");
    EXPECT_EQ(invocations[1].environment.value("GH_NO_UPDATE_NOTIFIER"), "1");
    EXPECT_EQ(invocations[1].environment.value("GIT_ASKPASS"), "/usr/bin/false");
    // No standard input is handed over, so gh cannot read an answer from one.
    EXPECT_FALSE(invocations[1].standardInput.has_value());
}

TEST_F(GitHubCLI, StatusWhenSomethingIsWrong)
{
    // The status expected whenever --version cannot run successfully: not installed, no version,
    // no hosts, the executable path and one description.
    GitHubIntegrationStatus notRun;
    notRun.executablePath = gh.executablePath();
    notRun.errorDescription = "gh could not be run.";

    // --version exits non-zero.
    gh.answer("version", {{}, "broken", 1});
    // A non-zero exit of --version counts as not installed, whatever it printed.
    EXPECT_EQ(service.status(), notRun);

    // No executable at all.
    GitHubIntegrationStatus missing = notRun;
    missing.executablePath = repository.filePath("gh");
    // A path with no executable gives the same status as a failing one, apart from the path it
    // names.
    EXPECT_EQ(GitHubCLIService(runner, repository.filePath("gh")).status(), missing);

    // --version prints nothing; auth status exits 1 while naming a host: installed, signed in.
    gh.answer("version", {"\n\n"});
    // auth status exits 1 here, yet the host it names on standard output is kept: the text
    // decides, not the exit status.
    gh.answer("auth-status", {"  Logged in to github.com as octocat\n", {}, 1});
    GitHubIntegrationStatus quiet;
    quiet.isInstalled = true;
    quiet.authenticatedHosts = {"github.com"};
    quiet.executablePath = gh.executablePath();
    EXPECT_EQ(service.status(), quiet);

    // Signed out.
    gh.answer("version", {FakeGitHubCLI::versionOutput()});
    // Installed but signed out: the description says no host is signed in.
    gh.answer("auth-status", {{}, FakeGitHubCLI::signedOutStatus(), 1});
    const auto signedOut = service.status();
    EXPECT_TRUE(signedOut.isInstalled);
    EXPECT_FALSE(signedOut.isAuthenticated());
    EXPECT_EQ(signedOut.errorDescription, "No authenticated GitHub host.");

    // auth status runs out of time.
    auto failing = std::make_shared<FailingRunner>();
    // Only the auth status call is made to time out; --version still runs the fake for real, so
    // the version is kept and only the sign-ins are missing.
    failing->fails = [](const CommandInvocation& invocation) { return invocation.arguments.contains("auth"); };
    const auto timedOut = GitHubCLIService(failing, gh.executablePath()).status();
    EXPECT_TRUE(timedOut.isInstalled);
    // Both runs read the same versionOutput, so their versions must match.
    EXPECT_EQ(timedOut.version, signedOut.version);
    EXPECT_TRUE(timedOut.authenticatedHosts.isEmpty());
    EXPECT_EQ(timedOut.errorDescription, "gh auth status did not complete.");
}

// Runs the installed gh with no token and an empty configuration folder, so it must report itself
// installed and signed out.
TEST(GitHubCLIReal, VersionAndSignedOutStatusOfTheInstalledGh)
{
    // Fails rather than skips, so a machine without gh cannot pass the suite unnoticed.
    if (!QFile::exists("/usr/bin/gh"))
        GTEST_FAIL() << "gh is not installed (scripts/setup-packages installs it)";
    // Signed out: no tokens, and a configuration folder of its own (the test main's private HOME).
    ScopedEnvironment environment;
    // Clears every token and host variable named here, so nothing from the developer's shell can
    // sign gh in.
    for (const char* name : {"GH_TOKEN", "GITHUB_TOKEN", "GH_ENTERPRISE_TOKEN", "GITHUB_ENTERPRISE_TOKEN", "GH_HOST"})
        environment.unset(name);
    TemporaryFolder config;
    // An empty folder of this test's own as gh's configuration, so no stored sign-in is found.
    environment.set("GH_CONFIG_DIR", QFile::encodeName(config.path()));

    const auto status = GitHubCLIService(std::make_shared<SystemProcessRunner>(), "/usr/bin/gh").status();
    EXPECT_TRUE(status.isInstalled);
    ASSERT_TRUE(status.version.has_value());
    // Only the prefix is checked, since the installed gh's version is not fixed.
    EXPECT_TRUE(status.version->startsWith("gh version ")) << status.version->toStdString();
    EXPECT_TRUE(status.authenticatedHosts.isEmpty());
    EXPECT_EQ(status.executablePath, "/usr/bin/gh");
    EXPECT_EQ(status.errorDescription, "No authenticated GitHub host.");
}

// The cases pin the parsing: the phrase "logged in to" counts in any case and after any
// indentation, a colon after the host is dropped, a phrase with no host after it or the words
// "logged into" name none, and a host that two lines carry is listed once, as a.example is in the
// fourth case.
TEST(GitHubCLIHosts, ParsedFromAuthStatusText)
{
    struct Case {
        QString text;
        QStringList hosts;
    };
    const QList<Case> cases{
        {QString::fromUtf8(FakeGitHubCLI::signedInStatus("github.com")), {"github.com"}},
        // The wording of newer gh versions, on standard output.
        {"github.com\n  \u2713 Logged in to github.com account octocat (keyring)\n", {"github.com"}},
        {"\tLOGGED IN TO ghe.example.com: yes\n", {"ghe.example.com"}},
        {"Logged in to ,a.example,: x\nlogged in to a.example\nLogged in to b.example", {"a.example", "b.example"}},
        {"You are logged in to\n  logged in to   \n", {}},
        {"Logged into github.com\nnothing here\n", {}},
        {"github.com: authentication failed\n", {}},
        {QString::fromUtf8(FakeGitHubCLI::signedOutStatus()), {}},
        {"", {}},
    };
    // The text is printed on failure, so the failing case shows.
    for (const Case& testCase : cases)
        EXPECT_EQ(GitHubCLIService::parseAuthenticatedHosts(testCase.text), testCase.hosts) << testCase.text.toStdString();
}

// A merged and an open pull request are listed; the open one is chosen although it comes second.
TEST_F(GitHubCLI, PullRequestListCommandAndChoice)
{
    answerList({FakeGitHubCLI::pullRequestItem(3, "MERGED", false, "feature", "2024-05-01T10:00:00Z"),
                FakeGitHubCLI::pullRequestItem(7, "OPEN", false, "feature")});
    const auto open = find();
    ASSERT_TRUE(open.has_value());
    PullRequestInfo expected;
    expected.number = 7;
    expected.title = "Change 7";
    expected.state = PullRequestState::open;
    expected.url = "https://github.com/octo/project/pull/7";
    expected.headRefName = "feature";
    expected.baseRefName = "main";
    EXPECT_EQ(*open, expected);

    // The last invocation is the `pr list`; no auth status is asked when no host is given.
    const CommandInvocation invocation = runner->invocations().constLast();
    // --state all brings merged and closed pull requests back too, and --limit 20 caps how many gh
    // returns.
    EXPECT_EQ(invocation.arguments, (QStringList{"pr", "list", "--head", "feature", "--state", "all", "--limit", "20",
                                                 "--json", Fields}));
    EXPECT_EQ(invocation.currentDirectory, repository.path());
    // The list query gets 45 seconds and runs in the repository folder, where gh finds the
    // repository.
    EXPECT_EQ(invocation.timeout, 45s);
    // The fake saw that folder as its own working folder, so the invocation's folder reached the
    // process.
    EXPECT_EQ(gh.calls().constLast().directory, repository.path());
}

// The cases pin the choice: an item that is open or flagged draft comes first, a draft flag making
// an open one a draft; failing that, the merged one with the latest merge; failing that, the first
// closed one listed. State text is read in any case.
TEST_F(GitHubCLI, PullRequestChoiceAmongStates)
{
    using Item = QByteArray;
    struct Case {
        const char* name;
        QList<Item> items;
        std::optional<int> number;
        std::optional<PullRequestState> state;
    };
    // The fifth argument is the merge date, as the cases' names show.
    const auto item = &FakeGitHubCLI::pullRequestItem;
    const QList<Case> cases{
        {"none", {}, std::nullopt, std::nullopt},
        {"only closed: the first listed",
         {item(4, "CLOSED", false, "feature", {}, {}), item(5, "CLOSED", false, "feature", {}, {})}, 4, PullRequestState::closed},
        {"two merged: the later merge",
         {item(1, "MERGED", false, "feature", "2024-01-01T00:00:00Z", {}), item(2, "MERGED", false, "feature", "2024-03-01T00:00:00Z", {}),
          item(3, "CLOSED", false, "feature", {}, {})},
         2, PullRequestState::merged},
        {"a merge beats a close listed before it",
         {item(4, "CLOSED", false, "feature", {}, {}), item(1, "MERGED", false, "feature", "2024-01-01T00:00:00+02:00", {})},
         1, PullRequestState::merged},
        {"open in lower case", {item(6, "open", false, "feature", {}, {})}, 6, PullRequestState::open},
        {"an open draft", {item(1, "MERGED", false, "feature", "2024-01-01T00:00:00Z", {}), item(8, "OPEN", true, "feature", {}, {})},
         8, PullRequestState::draft},
        {"a closed item flagged draft counts as open",
         {item(1, "MERGED", false, "feature", "2024-01-01T00:00:00Z", {}), item(9, "CLOSED", true, "feature", {}, {})},
         9, PullRequestState::closed},
    };
    // Each case replaces the scripted answer, so every lookup reads only its own items.
    for (const Case& testCase : cases) {
        answerList(testCase.items);
        const auto found = find();
        // Comparing optionals lets "none" be checked with the same line as a found pull request.
        EXPECT_EQ(found.has_value() ? std::optional(found->number) : std::nullopt, testCase.number) << testCase.name;
        EXPECT_EQ(found.has_value() ? std::optional(found->state) : std::nullopt, testCase.state) << testCase.name;
    }
}

// decodePullRequests keeps an item only when every field it names can be read, and keeps nothing
// when any item cannot.
TEST_F(GitHubCLI, PullRequestItemsAreReadStrictly)
{
    // No dates at all decodes; the dates gh prints are kept.
    const auto withoutDates = GitHubCLIService::decodePullRequests(
        R"([{"number":1,"title":"t","state":"OPEN","isDraft":false,"url":"u","headRefName":"h","baseRefName":"b"}])");
    // An item with no dates at all decodes, so both dates are optional.
    ASSERT_EQ(withoutDates.size(), 1);
    EXPECT_EQ(withoutDates[0].mergedAt, std::nullopt);
    const auto merged = GitHubCLIService::decodePullRequests(
        FakeGitHubCLI::list({FakeGitHubCLI::pullRequestItem(2, "MERGED", false, "h", "2024-05-01T10:00:00Z")}));
    ASSERT_EQ(merged.size(), 1);
    // Both dates are read as UTC times.
    EXPECT_EQ(merged[0].mergedAt, QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(merged[0].closedAt, QDateTime(QDate(2024, 5, 2), QTime(9, 0), Qt::UTC));

    // One unreadable item empties the whole list.
    const QList<QByteArray> unreadable{
        R"([{"number":1,"title":"t","state":"OPEN","isDraft":false,"url":"u","headRefName":"h","baseRefName":"b"},
            {"number":2,"title":"t","state":"OPEN","isDraft":false,"headRefName":"h","baseRefName":"b"}])",
        R"([{"number":1.5,"title":"t","state":"OPEN","isDraft":false,"url":"u","headRefName":"h","baseRefName":"b"}])",
        R"([{"number":1,"title":"t","state":"OPEN","isDraft":false,"url":"u","headRefName":"h","baseRefName":"b","mergedAt":"yesterday"}])",
        R"({"number":1})",
        "not json",
        "",
    };
    // The JSON is printed on failure, so the case that decoded shows.
    for (const QByteArray& json : unreadable)
        EXPECT_TRUE(GitHubCLIService::decodePullRequests(json).isEmpty()) << json.toStdString();

    // Through the service, an unreadable list is no pull request.
    gh.answer("pr-list", {unreadable[0]});
    EXPECT_EQ(find(), std::nullopt);
}

TEST_F(GitHubCLI, PullRequestListFailures)
{
    // Not signed in: the host it was asked about, the default host when none was given.
    gh.answer("auth-status", {{}, FakeGitHubCLI::signedInStatus("ghe.example.com")});
    // Exit status 4 with gh's sign-in hint: the answer these tests treat as not signed in.
    gh.answer("pr-list", {{}, "To get started with GitHub CLI, please run:  gh auth login\n"
                              "Alternatively, populate the GH_TOKEN environment variable with a GitHub API authentication token.\n", 4});
    // Pairs of the host asked about and the host the error is expected to name.
    for (const auto& [host, named] : std::vector<std::pair<std::optional<QString>, QString>>{
             {std::nullopt, "github.com"}, {"ghe.example.com", "ghe.example.com"}}) {
        const auto found = service.findPullRequest("feature", repository.path(), host);
        ASSERT_FALSE(found.has_value());
        // Not signed in is an error, not "no pull request", so the caller can tell the user to
        // sign in.
        EXPECT_EQ(found.error(), Failure(TallowmereError::gitHubCLINotAuthenticated(named)));
    }

    // Any other complaint is no pull request.
    gh.answer("pr-list", {{}, "no git remotes found", 1});
    EXPECT_EQ(find(), std::nullopt);

    // gh cannot be started: the runner's error.
    const auto notRun = GitHubCLIService(runner, repository.filePath("gh")).findPullRequest("feature", repository.path(), {});
    ASSERT_FALSE(notRun.has_value());
    const auto* failed = notRun.error().as<TallowmereError::CommandFailed>();
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->exitCode, -1);
}

// The list the preflight asks for: a list gh could not give for another reason than sign-in is
// not an empty one. The lookup that "Check pull requests" and the draft make still finds none.
TEST_F(GitHubCLI, AListGhCouldNotGiveIsNotEmpty)
{
    // Each case gives a complaint gh prints when the host cannot answer, with exit status 1.
    struct Case {
        const char* name;
        QByteArray said;
    };
    const Case cases[]{
        {"no network", FakeGitHubCLI::unreachableError()},
        {"the rate limit spent", FakeGitHubCLI::rateLimitedError()},
        {"the host answers 502", FakeGitHubCLI::badGatewayError()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gh.answer("pr-list", {{}, c.said, 1});

        // pullRequests takes the branch, the folder, the host and the repository to name with
        // --repo.
        const auto listed = service.pullRequests("feature", repository.path(), std::nullopt, QString("team/app"));

        ASSERT_FALSE(listed.has_value());
        // The error carries the command's display name, the exit status and the error text trimmed
        // of its line ends.
        EXPECT_EQ(listed.error(), Failure(TallowmereError::commandFailed("gh pr list", 1, QString::fromUtf8(c.said).trimmed())));
        // The same answer read through findPullRequest is no pull request, so only pullRequests
        // tells a failed list from an empty one.
        EXPECT_EQ(find(), std::nullopt);
    }
}

// The commits a pull request holds, asked by its address (which names its repository and host),
// else by its number in the repository given; in gh's order, each with its git author (the first
// gh names), author date and message, a long first line put back as the host split it.
TEST_F(GitHubCLI, ThePullRequestsCommitsAreAskedByItsAddressElseByItsNumber)
{
    // Longer than 70 characters, so the fake splits it as the host does; the expected headline is
    // the first 70 characters and an ellipsis, and the body starts with an ellipsis and the rest.
    const QString longLine = "Keep the settings of every worktree when the repository's own configuration is unreadable";
    // The second commit names no author or date, so the fake gives its own; the expected list
    // below shows the values it gives.
    gh.keepCommits("team/app", 7,
                   QList<FakeGitHubCLI::ListedCommit>{
                       {.oid = "1111111111111111111111111111111111111111", .authorName = "Ada Lovelace",
                        .authorEmail = "ada@example.com", .authoredDate = "2024-03-04T05:06:07Z", .subject = "Fix the list"},
                       {.oid = "2222222222222222222222222222222222222222", .subject = longLine, .body = "Why it matters."}});
    // Dates are read as UTC times; the second commit's body has the rest of its first line, a
    // blank line, then its own body.
    const QList<PullRequestCommit> commits{
        {.oid = "1111111111111111111111111111111111111111", .authorName = QString("Ada Lovelace"),
         .authorEmail = QString("ada@example.com"), .authoredDate = QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7), Qt::UTC),
         .messageHeadline = "Fix the list"},
        {.oid = "2222222222222222222222222222222222222222", .authorName = QString("Octo Cat"),
         .authorEmail = QString("octocat@example.com"), .authoredDate = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC),
         .messageHeadline = longLine.left(70) + QChar(0x2026),
         .messageBody = QChar(0x2026) + longLine.mid(70) + "\n\nWhy it matters."}};
    struct Case {
        const char* name;
        QString url;
        std::optional<QString> repository;
        QStringList arguments;
    };
    // With an address, gh is given the address alone and no --repo, and the repository argument,
    // dev/app here, is not used; without one, gh is given the number and --repo with the
    // repository.
    const Case cases[]{
        {"by its address", "https://github.com/team/app/pull/7", QString("dev/app"),
         {"pr", "view", "https://github.com/team/app/pull/7", "--json", "commits"}},
        {"by its number", "", QString("team/app"), {"pr", "view", "7", "--json", "commits", "--repo", "team/app"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only number, state and url are set; the lookup depends on nothing else of the pull
        // request.
        const PullRequestInfo pullRequest{.number = 7, .state = PullRequestState::merged, .url = c.url};

        // github.com is passed as the host; the checks below expect no auth status before the `pr
        // view`, since it is the last invocation.
        const auto listed = service.pullRequestCommits(pullRequest, repository.path(), QString("github.com"), c.repository);

        ASSERT_TRUE(listed.has_value()) << listed.error().description().toStdString();
        EXPECT_EQ(*listed, commits);
        const CommandInvocation invocation = runner->invocations().constLast();
        EXPECT_EQ(invocation.arguments, c.arguments);
        EXPECT_EQ(invocation.currentDirectory, repository.path());
        EXPECT_EQ(invocation.environment.value("GH_PROMPT_DISABLED"), "1");
        // Either way the fake saw team/app, the repository the address or --repo named.
        EXPECT_EQ(gh.calls().constLast().repository, "team/app");
    }
}

// Where the commits cannot be told, the call fails: none would read as holding nothing.
TEST_F(GitHubCLI, CommitsGhCouldNotListAreAFailure)
{
    // No address, so the commits are asked for by number with --repo.
    const PullRequestInfo pullRequest{.number = 7, .state = PullRequestState::merged};
    // Asked with no host, so a sign-in error names the default host.
    const auto commitsOf = [&] { return service.pullRequestCommits(pullRequest, repository.path(), std::nullopt, QString("team/app")); };

    gh.answer("pr-view", {{}, FakeGitHubCLI::badGatewayError(), 1});
    // A host error is a CommandFailed of `gh pr view` with the trimmed error text, not an empty
    // list.
    EXPECT_EQ(commitsOf().error(), Failure(TallowmereError::commandFailed("gh pr view", 1, QString::fromUtf8(FakeGitHubCLI::badGatewayError()).trimmed())));

    // The same exit status 4 and sign-in hint as for `pr list` give the not signed in error.
    gh.answer("pr-view", {{}, "To get started with GitHub CLI, please run:  gh auth login\n"
                              "Alternatively, populate the GH_TOKEN environment variable with a GitHub API authentication token.\n", 4});
    EXPECT_EQ(commitsOf().error(), Failure(TallowmereError::gitHubCLINotAuthenticated("github.com")));

    // Each fails decodeCommits: a commit with no oid after a good one, a bare list instead of an
    // object, and nothing at all.
    for (const QByteArray& unreadable : {QByteArray(R"({"commits":[{"oid":"1111111111111111111111111111111111111111"},{"id":2}]})"),
                                         QByteArray(R"([{"oid":"1111111111111111111111111111111111111111"}])"), QByteArray("")}) {
        SCOPED_TRACE(unreadable.toStdString());
        // decodeCommits gives nullopt, not an empty list, so "could not read" stays apart from
        // "holds no commits".
        EXPECT_EQ(GitHubCLIService::decodeCommits(unreadable), std::nullopt);
        gh.answer("pr-view", {unreadable});
        const auto read = commitsOf();
        ASSERT_FALSE(read.has_value());
        const auto* failed = read.error().as<TallowmereError::CommandFailed>();
        ASSERT_NE(failed, nullptr);
        // The service reports an unreadable answer as a failure of `gh pr view`.
        EXPECT_EQ(failed->command, "gh pr view");
    }
    // An empty commits array is an empty list, which is not a failure.
    EXPECT_EQ(GitHubCLIService::decodeCommits(R"({"commits":[]})"), QList<PullRequestCommit>{});
    // A commit gh names without its author, date or message is still read by its name.
    EXPECT_EQ(GitHubCLIService::decodeCommits(R"({"commits":[{"authors":[],"oid":"1111111111111111111111111111111111111111"}]})"),
              QList<PullRequestCommit>{{.oid = "1111111111111111111111111111111111111111"}});

    // A gh that cannot be started gives the runner's CommandFailed with exit code -1.
    const auto notRun = GitHubCLIService(runner, repository.filePath("gh")).pullRequestCommits(pullRequest, repository.path(), {}, {});
    ASSERT_FALSE(notRun.has_value());
    const auto* failed = notRun.error().as<TallowmereError::CommandFailed>();
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->exitCode, -1);

    // Without gh the commits are a not installed failure, not an empty list.
    EXPECT_EQ(UnavailableGitHubService().pullRequestCommits(pullRequest, "/tmp", {}, {}).error(),
              Failure(TallowmereError::gitHubCLINotInstalled()));
}

TEST_F(GitHubCLI, DefaultBranch)
{
    struct Case {
        Answer answer;
        std::optional<QString> branch;
    };
    // Only a string name inside an object defaultBranchRef counts; an empty name is returned as it
    // is, not turned into none; and a failing exit status throws away even readable output.
    const QList<Case> cases{
        {{R"({"defaultBranchRef":{"name":"main"}})" "\n"}, "main"},
        {{R"({"defaultBranchRef":{"name":""}})"}, ""},
        {{R"({"defaultBranchRef":null})"}, std::nullopt},
        {{R"({})"}, std::nullopt},
        {{R"({"defaultBranchRef":{}})"}, std::nullopt},
        {{R"({"defaultBranchRef":"main"})"}, std::nullopt},
        {{"[]"}, std::nullopt},
        {{R"({"defaultBranchRef":{"name":"main"}})", "GraphQL: Could not resolve to a Repository", 1}, std::nullopt},
    };
    for (const Case& testCase : cases) {
        gh.answer("repo-view", testCase.answer);
        // The output is printed on failure, so the failing case shows.
        EXPECT_EQ(service.defaultBranch(repository.path(), std::nullopt), testCase.branch) << testCase.answer.standardOutput.toStdString();
    }
    // Checked once after the loop, since every case runs the same command.
    const CommandInvocation invocation = runner->invocations().constLast();
    EXPECT_EQ(invocation.arguments, (QStringList{"repo", "view", "--json", "defaultBranchRef"}));
    EXPECT_EQ(invocation.currentDirectory, repository.path());
    // The default branch query gets 30 seconds and runs in the repository folder.
    EXPECT_EQ(invocation.timeout, 30s);
    // A gh that cannot be started gives no branch rather than an error.
    EXPECT_EQ(GitHubCLIService(runner, repository.filePath("gh")).defaultBranch(repository.path(), {}), std::nullopt);
}

// A remote's host comes from the repository, which may name any host. gh is always told the host
// it is asked about, never left to the environment's; enterprise tokens from the environment never
// go to a host the user did not sign in to.
TEST_F(GitHubCLI, TokensReachOnlySignedInHosts)
{
    // GH_HOST is unset, so any GH_HOST a call carries was put there by the service.
    ScopedEnvironment environment;
    environment.unset("GH_HOST");
    // Three tokens are set so the checks can see which ones reach each call.
    environment.set("GH_TOKEN", "token-for-github");
    environment.set("GH_ENTERPRISE_TOKEN", "enterprise-token");
    environment.set("GITHUB_ENTERPRISE_TOKEN", "other-enterprise-token");
    // gh is signed in to github.com and ghe.example.com only.
    gh.answer("auth-status", {{}, FakeGitHubCLI::signedInStatus("github.com") + FakeGitHubCLI::signedInStatus("ghe.example.com")});
    answerList({});

    struct Case {
        std::optional<QString> host;
        QStringList commands;
        std::optional<QString> ghHost;
        bool enterpriseTokens;
    };
    // Without a host or with github.com exactly, no auth status is asked and the enterprise tokens
    // stay. Any other host costs an auth status first; hosts in the sign-in list keep the tokens
    // whatever their case, and the rest lose both. GH_HOST is always the host exactly as given.
    const QList<Case> cases{
        {std::nullopt, {"pr-list"}, std::nullopt, true},
        {"github.com", {"pr-list"}, "github.com", true},
        {"ghe.example.com", {"auth-status", "pr-list"}, "ghe.example.com", true},
        {"GHE.example.com", {"auth-status", "pr-list"}, "GHE.example.com", true},
        {"GitHub.com", {"auth-status", "pr-list"}, "GitHub.com", true},
        {"github.evil.example", {"auth-status", "pr-list"}, "github.evil.example", false},
        {"mygithub.com", {"auth-status", "pr-list"}, "mygithub.com", false},
    };
    for (const Case& testCase : cases) {
        // Counted before the lookup, so only this case's calls are compared.
        const qsizetype before = gh.calls().size();
        find(testCase.host);
        // The calls this case made: at most an auth status and then the pr list.
        const auto calls = gh.calls().mid(before);
        QStringList commands;
        for (const auto& call : calls)
            commands.append(call.command);
        const QString name = testCase.host.value_or("(none)");
        ASSERT_EQ(commands, testCase.commands) << name.toStdString();
        // The environment of the pr list, the call that reaches the host.
        const auto& used = calls.constLast().environment;
        EXPECT_EQ(used.contains("GH_HOST") ? std::optional(used.value("GH_HOST")) : std::nullopt, testCase.ghHost) << name.toStdString();
        EXPECT_EQ(used.contains("GH_ENTERPRISE_TOKEN"), testCase.enterpriseTokens) << name.toStdString();
        EXPECT_EQ(used.contains("GITHUB_ENTERPRISE_TOKEN"), testCase.enterpriseTokens) << name.toStdString();
        // The auth status query asks about no host in particular.
        if (calls.size() > 1) {
            // The sign-in query has no GH_HOST, so it lists every host gh is signed in to.
            EXPECT_FALSE(calls.first().environment.contains("GH_HOST"));
        }
    }

    // When the auth status query fails, no host counts as signed in.
    gh.answer("auth-status", {{}, "error connecting to api.github.com", 1});
    find("ghe.example.com");
    EXPECT_EQ(gh.calls().constLast().environment.value("GH_HOST"), "ghe.example.com");
    EXPECT_FALSE(gh.calls().constLast().environment.contains("GH_ENTERPRISE_TOKEN"));

    // The same holds for the other calls that reach a host; a creation asks about the host once.
    gh.answer("repo-view", {R"({"defaultBranchRef":{"name":"main"}})"});
    EXPECT_EQ(service.defaultBranch(repository.path(), "github.evil.example"), "main");
    EXPECT_FALSE(gh.calls().constLast().environment.contains("GH_ENTERPRISE_TOKEN"));
    gh.answer("pr-create", {"https://github.evil.example/o/r/pull/3\n"});
    const qsizetype before = gh.calls().size();
    // The list finds nothing, so a draft is created, and it names the host that the fake's created
    // address names.
    ASSERT_TRUE(service.createDraftPullRequest("main", "feature", "t", "b", repository.path(), "github.evil.example", std::nullopt));
    const auto creation = gh.calls().mid(before);
    // One auth status, then three calls for the host: the sign-ins are asked once per creation,
    // not once per call.
    ASSERT_EQ(creation.size(), 4);
    EXPECT_EQ(creation[0].command, "auth-status");
    // Every call after the sign-in query carries the host and neither enterprise token.
    for (const auto& call : creation.mid(1)) {
        EXPECT_EQ(call.environment.value("GH_HOST"), "github.evil.example") << call.command.toStdString();
        EXPECT_FALSE(call.environment.contains("GH_ENTERPRISE_TOKEN")) << call.command.toStdString();
        EXPECT_FALSE(call.environment.contains("GITHUB_ENTERPRISE_TOKEN")) << call.command.toStdString();
    }
}

TEST_F(GitHubCLI, CreatesDraftThroughABodyFileAndReadsItBack)
{
    // The first `pr list` finds nothing, so a draft is created; the second reads it back.
    answerList({}, 1);
    // pr create prints the address on standard output and a progress note on standard error.
    gh.answer("pr-create", {"https://github.com/octo/project/pull/42\n", "\nCreating draft pull request for feature into main in octo/project\n\n"});
    answerList({FakeGitHubCLI::pullRequestItem(42, "OPEN", true, "feature")}, 2);

    const auto created = service.createDraftPullRequest("main", "feature", "Preserve -- work", "Body\nwith ünïcode\n",
                                                        repository.path(), std::nullopt, std::nullopt);
    ASSERT_TRUE(created.has_value()) << created.error().description().toStdString();
    EXPECT_EQ(created->number, 42);
    EXPECT_EQ(created->title, "Change 42");
    EXPECT_EQ(created->state, PullRequestState::draft);
    // No auth status, since no host was given.
    EXPECT_EQ(gh.commands(), (QStringList{"pr-list", "pr-create", "pr-list"}));

    const auto create = gh.calls().at(1);
    // Eleven arguments, the body file's path last.
    ASSERT_EQ(create.arguments.size(), 11);
    const QString bodyPath = create.arguments.at(10);
    // The title is passed as one argument, so the "--" inside it reaches gh as part of the title.
    EXPECT_EQ(create.arguments.mid(0, 10), (QStringList{"pr", "create", "--draft", "--base", "main", "--head", "feature",
                                                        "--title", "Preserve -- work", "--body-file"}));
    // The body file is written in the temporary folder, which is this test's own.
    EXPECT_EQ(QFileInfo(bodyPath).path(), QDir::tempPath());
    // The name: a fixed prefix, upper-case hex groups shaped like a UUID, and ".md".
    EXPECT_TRUE(QFileInfo(bodyPath).fileName().contains(QRegularExpression(
        "^tallowmere-pr-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.md$")))
        << bodyPath.toStdString();
    // The fake saw the file readable and writable by its owner only while gh ran.
    EXPECT_EQ(create.bodyFileMode, "600");
    // The body reaches gh as UTF-8, non-ASCII letters kept.
    EXPECT_EQ(create.bodyFileContents, QString("Body\nwith ünïcode\n").toUtf8());
    EXPECT_EQ(create.directory, repository.path());
    // Invocation 1 is the pr create, which gets 90 seconds.
    EXPECT_EQ(runner->invocations().at(1).timeout, 90s);
    // The file is removed once creation is done.
    EXPECT_FALSE(QFile::exists(bodyPath));
}

// A branch of a fork: gh is told the fork's owner with the branch and the project's repository,
// and looks the request up there by the branch alone (gh lists pull requests by branch name).
TEST_F(GitHubCLI, ABranchOfAForkIsProposedToTheNamedRepository)
{
    // The first `pr list` finds nothing, so a draft is created.
    answerList({}, 1);
    gh.answer("pr-create", {"https://github.com/octo/project/pull/43\n"});
    // gh lists the head branch by its name alone, without the fork's owner.
    answerList({FakeGitHubCLI::pullRequestItem(43, "OPEN", true, "recovery/x")}, 2);

    // The head is given as "<owner>:<branch>" with the repository to propose to.
    const auto created = service.createDraftPullRequest("main", "dev:recovery/x", "t", "b", repository.path(),
                                                        std::nullopt, QString("octo/project"));
    ASSERT_TRUE(created.has_value()) << created.error().description().toStdString();
    EXPECT_EQ(created->number, 43);
    ASSERT_EQ(gh.commands(), (QStringList{"pr-list", "pr-create", "pr-list"}));
    // Both lists ask by the branch alone, the owner dropped, and end with --repo and the
    // repository.
    for (const qsizetype call : {0, 2}) {
        const QStringList list = gh.calls().at(call).arguments;
        EXPECT_EQ(list.mid(0, 4), (QStringList{"pr", "list", "--head", "recovery/x"}));
        EXPECT_EQ(list.mid(list.size() - 2), (QStringList{"--repo", "octo/project"}));
    }
    const QStringList create = gh.calls().at(1).arguments;
    // pr create keeps the owner with the branch, so gh proposes the fork's branch.
    EXPECT_EQ(create.mid(0, 7), (QStringList{"pr", "create", "--draft", "--base", "main", "--head", "dev:recovery/x"}));
    EXPECT_EQ(create.mid(create.size() - 2), (QStringList{"--repo", "octo/project"}));
}

// gh lists every fork's branch of a name: an open pull request from another owner's branch of the
// recovery branch's name is not this one's, so a draft is created, and the one read back is the
// head owner's own. Each item keeps the owner gh says; null (a deleted fork) says none.
TEST_F(GitHubCLI, OnlyThePullRequestOfTheHeadsOwnerIsTheBranchs)
{
    // An open pull request from the same branch name on another owner's fork.
    const QByteArray colleagues = FakeGitHubCLI::fromOwner(FakeGitHubCLI::pullRequestItem(5, "OPEN", false, "recovery/x"), "colleague");
    // The first list holds only the colleague's, which is not this branch's, so it is not reused.
    answerList({colleagues}, 1);
    gh.answer("pr-create", {"https://github.com/octo/project/pull/43\n"});
    // The read-back list holds both; "Dev" is matched to the head "dev:" whatever its case.
    answerList({colleagues, FakeGitHubCLI::fromOwner(FakeGitHubCLI::pullRequestItem(43, "OPEN", true, "recovery/x"), "Dev")}, 2);

    const auto created = service.createDraftPullRequest("main", "dev:recovery/x", "t", "b", repository.path(),
                                                        std::nullopt, QString("octo/project"));
    ASSERT_TRUE(created.has_value()) << created.error().description().toStdString();
    EXPECT_EQ(created->number, 43);
    EXPECT_EQ(created->headRepositoryOwner, QString("Dev"));
    EXPECT_EQ(gh.commands(), (QStringList{"pr-list", "pr-create", "pr-list"}));

    QByteArray deletedFork = FakeGitHubCLI::pullRequestItem(6, "MERGED", false, "h");
    // Puts a null owner into the item's JSON, just before its isDraft key.
    deletedFork.insert(deletedFork.indexOf("\"isDraft\""), "\"headRepositoryOwner\":null,");
    const auto owners = GitHubCLIService::decodePullRequests(FakeGitHubCLI::list({colleagues, deletedFork}));
    ASSERT_EQ(owners.size(), 2);
    EXPECT_EQ(owners[0].headRepositoryOwner, QString("colleague"));
    // A null owner decodes as none, not as an empty name, and does not make the list unreadable.
    EXPECT_EQ(owners[1].headRepositoryOwner, std::nullopt);
}

// A project that moved is still reached at its old name, and gh names its branches' owner as it is
// now: an open pull request from the very repository asked about (gh's isCrossRepository false) is
// the recovery branch's own, and is reused; one from a fork of that owner's name is not.
TEST_F(GitHubCLI, AnOpenPullRequestOfAMovedProjectsOwnBranchIsReused)
{
    // Every item is an open draft on branch recovery/x whose owner gh names "acme"; only the flag
    // for coming from another repository differs.
    const auto item = [](int number, bool crossRepository) {
        return FakeGitHubCLI::crossRepository(
            FakeGitHubCLI::fromOwner(FakeGitHubCLI::pullRequestItem(number, "OPEN", true, "recovery/x"), "acme"), crossRepository);
    };
    // The same answer serves both lookups below, as no call number is given.
    answerList({item(5, true), item(6, false)});

    // The head names no owner and the repository is alice/app; the item not from another
    // repository is this branch's although gh names its owner acme, not alice.
    const auto reused = service.createDraftPullRequest("main", "recovery/x", "t", "b", repository.path(), std::nullopt,
                                                       QString("alice/app"));
    ASSERT_TRUE(reused.has_value()) << reused.error().description().toStdString();
    EXPECT_EQ(reused->number, 6);
    EXPECT_EQ(reused->isCrossRepository, false);
    EXPECT_EQ(reused->headRepositoryOwner, QString("acme"));
    // Only the list: a reused pull request is not created again.
    EXPECT_EQ(gh.commands(), QStringList{"pr-list"});

    // For the branch of the fork "acme" names, only the one from that fork is.
    const auto fromFork = service.createDraftPullRequest("main", "acme:recovery/x", "t", "b", repository.path(),
                                                         std::nullopt, QString("alice/app"));
    ASSERT_TRUE(fromFork.has_value()) << fromFork.error().description().toStdString();
    EXPECT_EQ(fromFork->number, 5);
}

// The host's list of one branch's own pull requests (`gh api .../pulls` with the head
// "<owner>:<branch>"), read as gh's own list reads the same pull requests. The branch of a fork is
// asked for by its owner; a branch of the repository itself by the owner the host names for it
// first, at the repository's name as it is now.
TEST_F(GitHubCLI, TheHostListsOneBranchsOwnPullRequests)
{
    // A folder standing for the host's repositories: alice/app.git is a link to acme/app.git, so
    // the project reached as alice/app is the one now named acme/app.
    TemporaryFolder host;
    QDir().mkpath(host.filePath("acme/app.git"));
    QDir().mkpath(host.filePath("alice"));
    ASSERT_TRUE(QFile::link(host.filePath("acme/app.git"), host.filePath("alice/app.git")));
    gh.hostRepositoriesIn(host.path());
    const QString merged = "1234567890123456789012345678901234567890";
    // Four pull requests on acme/app: the owner's own merged one on feature, an open draft from
    // Dev, a closed one from dev, and one on another branch.
    gh.keepPullRequest("acme/app", {.number = 7, .head = "feature", .headOwner = "acme", .headCommit = merged});
    gh.keepPullRequest("acme/app", {.number = 8, .head = "feature", .headOwner = "Dev", .state = "OPEN", .isDraft = true});
    gh.keepPullRequest("acme/app", {.number = 9, .head = "feature", .headOwner = "dev", .state = "CLOSED"});
    gh.keepPullRequest("acme/app", {.number = 10, .head = "other", .headOwner = "acme", .state = "OPEN"});

    // gh's own list gives the three on feature, whoever owns them; the one on the other branch is
    // left out.
    const auto listed = service.pullRequests("feature", repository.path(), std::nullopt, QString("alice/app"));
    ASSERT_TRUE(listed.has_value()) << listed.error().description().toStdString();
    ASSERT_EQ(listed->size(), 3);
    EXPECT_EQ(listed->at(2).isCrossRepository, false);
    EXPECT_EQ(listed->at(1).isCrossRepository, true);

    // branchPullRequests takes the branch, its owner (none here, so the branch is the repository's
    // own), the folder, the host and the repository.
    const auto own = service.branchPullRequests("feature", std::nullopt, repository.path(), std::nullopt, "alice/app");
    ASSERT_TRUE(own.has_value()) << own.error().description().toStdString();
    ASSERT_EQ(own->size(), 1);
    EXPECT_EQ(own->at(0), listed->at(2));
    EXPECT_EQ(own->at(0).state, PullRequestState::merged);
    EXPECT_EQ(own->at(0).headRefOid, merged);
    // The address is built from acme/app, the repository's name as it is now.
    EXPECT_EQ(own->at(0).url, "https://github.com/acme/app/pull/7");
    // The calls after the `pr list` above.
    auto calls = gh.calls().mid(1);
    ASSERT_EQ(calls.size(), 2);
    // Without an owner, the repository is asked for first, so the host can name its owner as it is
    // now.
    EXPECT_EQ(calls[0].arguments, (QStringList{"api", "repos/alice/app"}));
    // Then the host's pull requests of acme:feature, in every state, up to 100 of them.
    EXPECT_EQ(calls[1].arguments, (QStringList{"api", "--method", "GET", "repos/acme/app/pulls", "-f", "head=acme:feature",
                                               "-f", "state=all", "-f", "per_page=100"}));
    EXPECT_EQ(calls[1].directory, repository.path());
    EXPECT_EQ(runner->invocations().constLast().timeout, 45s);

    // The owner dev is named, so no repository lookup is made.
    const auto fork = service.branchPullRequests("feature", QString("dev"), repository.path(), std::nullopt, "alice/app");
    ASSERT_TRUE(fork.has_value()) << fork.error().description().toStdString();
    // Both the pull request from dev and the one from Dev come back, the same two gh's own list
    // gave.
    ASSERT_EQ(fork->size(), 2);
    EXPECT_EQ(fork->at(0), listed->at(0));
    EXPECT_EQ(fork->at(1), listed->at(1));
    EXPECT_EQ(fork->at(1).state, PullRequestState::draft);
    EXPECT_EQ(fork->at(0).state, PullRequestState::closed);
    // One call only, the pulls query.
    EXPECT_EQ(gh.commands().mid(3), QStringList{"api-pulls"});
    // With the owner named, the repository is asked for under the name given, alice/app.
    EXPECT_EQ(gh.calls().constLast().arguments.value(3), "repos/alice/app/pulls");

    // A repository the host does not know, and an answer that cannot be read, are no list.
    const auto unknown = service.branchPullRequests("feature", std::nullopt, repository.path(), std::nullopt, "bob/app");
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error(), Failure(TallowmereError::commandFailed("gh api", 1, "gh: Not Found (HTTP 404)")));
    // An item holding only a number cannot be read.
    gh.answer("api-pulls", {R"([{"number":7}])"});
    const auto unreadable = service.branchPullRequests("feature", QString("dev"), repository.path(), std::nullopt, "alice/app");
    ASSERT_FALSE(unreadable.has_value());
    // An answer that cannot be read is a failure of `gh api` with exit status 0, since gh itself
    // succeeded.
    EXPECT_EQ(unreadable.error(),
              Failure(TallowmereError::commandFailed("gh api", 0, "gh printed no answer that could be read.")));

    // A head repository that is gone was a fork's.
    const auto gone = GitHubCLIService::decodeBranchPullRequests(
        R"([{"number":3,"title":"t","state":"closed","draft":false,"html_url":"u","merged_at":null,"closed_at":null,)"
        R"("head":{"ref":"feature","sha":"abc","repo":null},"base":{"ref":"main","repo":{"full_name":"acme/app","owner":{"login":"acme"}}}}])");
    ASSERT_EQ(gone.size(), 1);
    EXPECT_EQ(gone[0].isCrossRepository, true);
    EXPECT_EQ(gone[0].headRepositoryOwner, std::nullopt);
    EXPECT_EQ(gone[0].state, PullRequestState::closed);
}

// A host other than gh's default, where gh is signed in, is named to `gh api` as to the others.
TEST_F(GitHubCLI, TheBranchsOwnAreAskedOfTheSignedInHost)
{
    // gh is signed in to github.com and ghe.example.com.
    gh.answer("auth-status", {{}, FakeGitHubCLI::signedInStatus("github.com") + FakeGitHubCLI::signedInStatus("ghe.example.com")});
    gh.answer("api-pulls", {"[]\n"});
    // Only ghe.example.com, signed in and not the default, gets --hostname; github.com is gh's
    // default, and github.com-work has no sign-in, so neither is named.
    for (const auto& [host, named] : std::vector<std::pair<QString, QStringList>>{
             {"ghe.example.com", {"--hostname", "ghe.example.com"}}, {"github.com", {}}, {"github.com-work", {}}}) {
        SCOPED_TRACE(host.toStdString());
        const auto listed = service.branchPullRequests("feature", QString("dev"), repository.path(), host, "team/app");
        ASSERT_TRUE(listed.has_value()) << listed.error().description().toStdString();
        EXPECT_TRUE(listed->isEmpty());
        const QStringList arguments = gh.calls().constLast().arguments;
        // The pulls query has ten arguments before anything added, so from index 10 on there is
        // either nothing or the --hostname pair.
        EXPECT_EQ(arguments.mid(10), named);
    }
}

// The repository is named to gh with its host where gh is signed in there, since "<owner>/<name>"
// alone means one on gh's default host; a host gh has no account on (an ssh alias of github.com,
// "Host github.com-work", among them) names nothing gh can reach, and is left out.
TEST_F(GitHubCLI, TheRepositoryIsNamedWithItsHostOnlyWhereGhIsSignedInThere)
{
    // Signed in to github.com and ghe.example.com; github.com-work has no account.
    gh.answer("auth-status", {{}, FakeGitHubCLI::signedInStatus("github.com") + FakeGitHubCLI::signedInStatus("ghe.example.com")});
    gh.answer("pr-create", {"https://github.com/octo/project/pull/43\n"});
    answerList({});
    const std::pair<std::optional<QString>, QString> cases[]{
        {std::nullopt, "octo/project"},
        {"github.com", "octo/project"},
        {"ghe.example.com", "ghe.example.com/octo/project"},
        {"github.com-work", "octo/project"},
    };
    // Each case creates the draft again, reusing the same scripted answers.
    for (const auto& [host, named] : cases) {
        SCOPED_TRACE(host.value_or("(none)").toStdString());
        const qsizetype before = gh.calls().size();
        ASSERT_TRUE(service.createDraftPullRequest("main", "dev:recovery/x", "t", "b", repository.path(), host,
                                                   QString("octo/project")));
        for (const FakeGitHubCLI::Call& call : gh.calls().mid(before)) {
            // Both the lists and the create end with --repo and the name expected for this host.
            if (call.command == "pr-list" || call.command == "pr-create") {
                EXPECT_EQ(call.arguments.mid(call.arguments.size() - 2), (QStringList{"--repo", named})) << call.command.toStdString();
            }
        }
    }
}

// "<owner>/<name>" alone names a repository on the host GH_HOST names, which the user's own
// environment may set to their company's server: a repository on github.com is asked about with
// GH_HOST naming github.com, whatever the environment says.
TEST_F(GitHubCLI, ARepositoryOnGitHubComIsAskedThereWhateverTheEnvironmentNames)
{
    // The developer's environment names an enterprise server as gh's default host.
    ScopedEnvironment environment;
    environment.set("GH_HOST", "ghe.example.com");
    answerList({});

    ASSERT_TRUE(service.pullRequests("feature", repository.path(), QString("github.com"), QString("octo/project")));

    // github.com needs no auth status, so the list is the only call.
    ASSERT_EQ(gh.commands(), QStringList{"pr-list"});
    const FakeGitHubCLI::Call asked = gh.calls().constLast();
    // GH_HOST is set to github.com, overriding the environment's, so "octo/project" means the
    // repository on github.com.
    EXPECT_EQ(asked.environment.value("GH_HOST"), "github.com");
    EXPECT_EQ(asked.arguments.mid(asked.arguments.size() - 2), (QStringList{"--repo", "octo/project"}));
}

// Whatever host a call is given, gh is told that one, or, given none, its own default: the GH_HOST
// of the user's environment never chooses. A host gh has no account on (an ssh alias's own name
// among them) is told as it is, so gh finds no sign-in there rather than asking the environment's.
TEST_F(GitHubCLI, GhIsToldTheHostItIsGivenAndNeverTheEnvironments)
{
    // The environment names ghe.example.com, the only host gh is signed in to.
    ScopedEnvironment environment;
    environment.set("GH_HOST", "ghe.example.com");
    gh.answer("auth-status", {{}, FakeGitHubCLI::signedInStatus("ghe.example.com")});
    answerList({});
    // Pairs of the host given and the GH_HOST the list must carry; none given means none set.
    const std::pair<std::optional<QString>, std::optional<QString>> cases[]{
        {QString("github.com"), QString("github.com")},
        {QString("github.com-work"), QString("github.com-work")},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [host, told] : cases) {
        SCOPED_TRACE(host.value_or("(none)").toStdString());
        const qsizetype before = gh.calls().size();
        ASSERT_TRUE(service.pullRequests("feature", repository.path(), host, QString("octo/project")));
        const FakeGitHubCLI::Call asked = gh.calls().constLast();
        ASSERT_EQ(asked.command, "pr-list");
        // github.com-work, which has no sign-in, is still passed as it is, and the environment's
        // host is not used.
        EXPECT_EQ(asked.environment.contains("GH_HOST") ? std::optional(asked.environment.value("GH_HOST")) : std::nullopt, told);
        EXPECT_EQ(asked.argumentAfter("--repo"), "octo/project");
        // The sign-ins are asked about as the user's environment has them.
        for (const FakeGitHubCLI::Call& call : gh.calls().mid(before, gh.calls().size() - before - 1)) {
            EXPECT_EQ(call.environment.value("GH_HOST"), "ghe.example.com") << call.command.toStdString();
        }
    }
}

TEST_F(GitHubCLI, AnOpenPullRequestIsReusedWithoutCreating)
{
    // An open pull request exists, so creation reuses it.
    answerList({FakeGitHubCLI::pullRequestItem(5, "OPEN", false, "feature")});
    const auto reused = service.createDraftPullRequest("main", "feature", "t", "b", repository.path(), std::nullopt, std::nullopt);
    ASSERT_TRUE(reused.has_value());
    EXPECT_EQ(reused->number, 5);
    EXPECT_EQ(gh.commands(), QStringList{"pr-list"});

    // A lookup that fails stops before anything is written or created.
    gh.answer("pr-list", {{}, "HTTP 401: authentication required", 1});
    const auto failed = service.createDraftPullRequest("main", "feature", "t", "b", repository.path(), std::nullopt, std::nullopt);
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(failed.error().is<TallowmereError::GitHubCLINotAuthenticated>());
    // The failing list is the only new call: nothing is created.
    EXPECT_EQ(gh.commands(), (QStringList{"pr-list", "pr-list"}));
    // No body file is written when the lookup fails.
    EXPECT_TRUE(bodyFiles().isEmpty());
}

// Once `pr create` succeeded the pull request exists: a re-query that fails or finds nothing
// must not turn that into a failure. What `pr create` printed names it.
TEST_F(GitHubCLI, CreationStandsWhenTheReQueryFails)
{
    struct Case {
        const char* name;
        Answer requery;
        QByteArray createOutput;
        int number;
        QString url;
    };
    // The first two cases name the number from the address, a trailing slash allowed; where the
    // last part is not a number or there is no output the number is 0; the address is kept as
    // printed, trimmed of line ends.
    const QList<Case> cases{
        {"re-query fails", {{}, "HTTP 401: authentication required", 1}, "https://github.com/octo/project/pull/42\n", 42,
         "https://github.com/octo/project/pull/42"},
        {"re-query finds nothing", {"[]"}, "Warning: 1 uncommitted change\nhttps://github.com/octo/project/pull/42/\n\n", 42,
         "https://github.com/octo/project/pull/42/"},
        {"not a number", {"[]"}, "https://github.com/octo/project/pull/new\n", 0, "https://github.com/octo/project/pull/new"},
        {"no output", {"[]"}, "", 0, ""},
    };
    // A fresh fake for each case, so the call numbers start again at the first `pr list`.
    for (const Case& testCase : cases) {
        FakeGitHubCLI fake;
        fake.answer("pr-list", {"[]\n"}, 1);
        fake.answer("pr-create", {testCase.createOutput});
        fake.answer("pr-list", testCase.requery, 2);
        const auto created = GitHubCLIService(runner, fake.executablePath())
                                 .createDraftPullRequest("main", "feature", "Keep work", "b", repository.path(), {}, {});
        ASSERT_TRUE(created.has_value()) << testCase.name << ": " << created.error().description().toStdString();
        // The pull request is built from what creation was given: the title, the base and head, a
        // draft, and the number and address pr create printed.
        PullRequestInfo expected;
        expected.number = testCase.number;
        expected.title = "Keep work";
        expected.state = PullRequestState::draft;
        expected.isDraft = true;
        expected.url = testCase.url;
        expected.headRefName = "feature";
        expected.baseRefName = "main";
        EXPECT_EQ(*created, expected) << testCase.name;
        EXPECT_EQ(fake.commands(), (QStringList{"pr-list", "pr-create", "pr-list"})) << testCase.name;
    }
    EXPECT_TRUE(bodyFiles().isEmpty());
}

// The list finds nothing, so pr create runs and fails.
TEST_F(GitHubCLI, BodyFileIsRemovedWhenCreationFails)
{
    answerList({});
    gh.answer("pr-create", {{}, "pull request create failed: GraphQL: No commits between main and feature\n", 1});
    const auto refused = service.createDraftPullRequest("main", "feature", "t", "b", repository.path(), std::nullopt, std::nullopt);
    ASSERT_FALSE(refused.has_value());
    // The error holds gh's text, trimmed of its line end.
    EXPECT_EQ(refused.error(), Failure(TallowmereError::pullRequestCreationFailed(
                                   "pull request create failed: GraphQL: No commits between main and feature")));
    // The file existed, readable and writable by its owner only, while gh ran, and is gone after
    // the failure.
    EXPECT_EQ(gh.calls().at(1).bodyFileMode, "600");
    EXPECT_TRUE(bodyFiles().isEmpty());

    // pr create runs out of time: the runner's error; the file existed while it ran.
    auto failing = std::make_shared<FailingRunner>();
    // Only `pr create` times out; the list before it runs the fake for real.
    failing->fails = [](const CommandInvocation& invocation) { return invocation.arguments.value(1) == "create"; };
    bool existedDuringRun = false;
    // The body file's path is the last argument; observe checks it before the failure is returned.
    failing->observe = [&](const CommandInvocation& invocation) { existedDuringRun = QFile::exists(invocation.arguments.constLast()); };
    const auto timedOut = GitHubCLIService(failing, gh.executablePath())
                              .createDraftPullRequest("main", "feature", "t", "b", repository.path(), std::nullopt, std::nullopt);
    ASSERT_FALSE(timedOut.has_value());
    EXPECT_TRUE(timedOut.error().is<TallowmereError::CommandTimedOut>());
    // The file existed while the command ran, and is gone after the time-out.
    EXPECT_TRUE(existedDuringRun);
    EXPECT_TRUE(bodyFiles().isEmpty());
}

TEST_F(GitHubCLI, CancelledCreationRemovesTheBodyFile)
{
    answerList({});
    // pr create never finishes, so only cancelling can end it.
    gh.answer("pr-create", {.hangs = true});
    std::stop_source stop;
    // Waits until pr create, the second command, has started, then asks to stop; checks every 5
    // ms.
    std::jthread canceller([&] {
        while (gh.commands().size() < 2)
            std::this_thread::sleep_for(5ms);
        stop.request_stop();
    });
    const auto cancelled = service.createDraftPullRequest("main", "feature", "t", "b", repository.path(), std::nullopt,
                                                          std::nullopt, stop.get_token());
    ASSERT_FALSE(cancelled.has_value());
    // The result is a cancellation, not a time-out or failure.
    EXPECT_TRUE(cancelled.error().isCancellation());
    // The body file is removed on cancelling too; the jthread joins when the test ends.
    EXPECT_TRUE(bodyFiles().isEmpty());
}

TEST_F(GitHubCLI, UnwritableBodyFileFailsBeforeCreating)
{
    answerList({});
    // A temporary folder that is missing, or is a file.
    for (const QString& temporaryFolder : {repository.filePath("missing"), repository.write("file", "x")}) {
        ScopedEnvironment environment;
        environment.set("TMPDIR", QFile::encodeName(temporaryFolder));
        const auto failed = service.createDraftPullRequest("main", "feature", "t", "b", repository.path(), std::nullopt, std::nullopt);
        ASSERT_FALSE(failed.has_value());
        // The error is a file system error, so the caller sees why the body could not be written.
        ASSERT_NE(failed.error().platformError(), nullptr) << failed.error().description().toStdString();
        EXPECT_EQ(failed.error().platformError()->domain, PlatformError::Domain::FileSystem);
    }
    // One `pr list` per case and no `pr create`: writing the body comes before creating.
    EXPECT_EQ(gh.commands(), (QStringList{"pr-list", "pr-list"}));
    // bodyFiles() would look in the changed TMPDIR, so the repository folder is searched for stray
    // files instead.
    EXPECT_TRUE(QDir(repository.path()).entryList({"tallowmere-pr-*"}, QDir::Files).isEmpty());
}

// Stands in for gh when it cannot be used: lookups give nothing, creation fails.
TEST(UnavailableGitHub, LooksNothingUpAndCannotCreate)
{
    UnavailableGitHubService service;
    EXPECT_EQ(service.status(), GitHubIntegrationStatus::unavailable());
    EXPECT_FALSE(service.status().isAuthenticated());
    EXPECT_EQ(service.defaultBranch("/tmp", "github.com"), std::nullopt);
    // Finding a pull request succeeds with none, rather than failing.
    const auto found = service.findPullRequest("b", "/tmp", std::nullopt);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, std::nullopt);
    EXPECT_EQ(service.createDraftPullRequest("main", "b", "t", "x", "/tmp", std::nullopt, std::nullopt).error(),
              Failure(TallowmereError::gitHubCLINotInstalled()));
    EXPECT_EQ(service.branchPullRequests("b", std::nullopt, "/tmp", std::nullopt, "o/r").error(),
              Failure(TallowmereError::gitHubCLINotInstalled()));
    // Built with an error, it fails creation with that error instead of not installed.
    UnavailableGitHubService offline(TallowmereError::offline());
    EXPECT_EQ(offline.createDraftPullRequest("main", "b", "t", "x", "/tmp", std::nullopt, std::nullopt).error(),
              Failure(TallowmereError::offline()));
}

} // namespace
