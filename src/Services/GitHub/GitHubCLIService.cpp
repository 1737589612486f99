/*
 * Runs the gh command-line tool through the injected process runner to report whether gh is
 * installed and signed in, read a repository's default branch, list and choose a branch's pull
 * requests, read a pull request's commits and open a draft one. Every call is built by invocation,
 * which fixes the executable, a network environment with gh's prompts and update notices off, and
 * the host access; the repository calls first resolve that access through hostAccess, which runs
 * `gh auth status`. Non-zero exits pass through answered, which turns them into a sign-in failure
 * or a command failure named after the command.
 */
#include "Services/GitHub/GitHubCLIService.h"

#include "Models/GitRemoteURL.h"
#include "Services/GitHub/BranchPullRequests.h"
#include "Services/GitHub/PullRequestBodyFile.h"
#include "Services/GitHub/PullRequestListJson.h"
#include "Services/GitHub/RestPullRequests.h"
#include "Services/Process/CommandEnvironment.h"
#include "Shared/Foundation/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

using namespace std::chrono_literals;

// Per-command limits the runner receives as CommandInvocation::timeout.
constexpr Seconds VersionTimeout = 15s;
constexpr Seconds AuthStatusTimeout = 20s;
constexpr Seconds RepoViewTimeout = 30s;
constexpr Seconds PullRequestListTimeout = 45s;
constexpr Seconds PullRequestCreateTimeout = 90s;
constexpr Seconds PullRequestViewTimeout = 45s;

// How a refusal of gh's own is named in the failure that carries its words.
const QString PullRequestListCommand = QStringLiteral("gh pr list");
// isListRefusal compares a failure's command against PullRequestListCommand, so that name also
// marks which failures findPullRequest treats as "no pull request" rather than an error.
const QString PullRequestViewCommand = QStringLiteral("gh pr view");
const QString ApiCommand = QStringLiteral("gh api");

// The JSON fields asked of `gh pr list`; decodeItem reads each of these names from every item.
const QString PullRequestFields = QStringLiteral(
    "number,title,state,isDraft,url,mergedAt,closedAt,headRefName,headRefOid,baseRefName,headRepositoryOwner,isCrossRepository");

// LF, VT, FF and CR, NEL, and the Unicode line and paragraph separators: characters QChar::isSpace
// also accepts, which trimmedOfSpaces must keep.
bool isLineBreak(QChar character)
{
    const char16_t code = character.unicode();
    return (code >= 0x0A && code <= 0x0D) || code == 0x85 || code == 0x2028 || code == 0x2029;
}

// White space is trimmed at both ends; line breaks are not white space here.
QString trimmedOfSpaces(const QString& line)
{
    // Example: "\t github.com \r" loses its leading tab and space but keeps " \r", because the end
    // scan stops at the carriage return before reaching the space.
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && line.at(start).isSpace() && !isLineBreak(line.at(start)))
        ++start;
    while (end > start && line.at(end - 1).isSpace() && !isLineBreak(line.at(end - 1)))
        --end;
    return line.mid(start, end - start);
}

// Strips any run of `first` or `second`, in any mix, from both ends: with ':' and ',',
// "github.com:," becomes "github.com".
QString trimmedOf(const QString& text, QChar first, QChar second)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text.at(start) == first || text.at(start) == second))
        ++start;
    while (end > start && (text.at(end - 1) == first || text.at(end - 1) == second))
        --end;
    return text.mid(start, end - start);
}

// Only the whole output is trimmed, so a line of spaces between others survives the split as an
// entry, and each line but the last keeps a trailing '\r' from CRLF output.
QStringList nonEmptyLines(const QByteArray& output)
{
    return QString::fromUtf8(output).trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Absent when the value is not an object, the reader reports a failure, or the number does not fit
// an int. The state is upper-cased, so "open" in any letter case counts; an open draft becomes the
// draft state, and any state other than OPEN or MERGED counts as closed.
std::optional<PullRequestInfo> decodeItem(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    Json::ObjectReader reader(value.toObject(), QStringLiteral("pull request"));
    PullRequestInfo info;
    const qint64 number = reader.int64(QStringLiteral("number"));
    info.title = reader.string(QStringLiteral("title"));
    const QString state = reader.string(QStringLiteral("state")).toUpper();
    info.isDraft = reader.boolean(QStringLiteral("isDraft"));
    info.url = reader.string(QStringLiteral("url"));
    info.mergedAt = reader.optionalDate(QStringLiteral("mergedAt"));
    info.closedAt = reader.optionalDate(QStringLiteral("closedAt"));
    info.headRefName = reader.string(QStringLiteral("headRefName"));
    info.headRefOid = reader.optionalString(QStringLiteral("headRefOid"));
    info.baseRefName = reader.string(QStringLiteral("baseRefName"));
    // {"id": ..., "login": "<owner>", ...}; gh prints null where the head repository is gone.
    const QJsonValue owner = value.toObject().value(QStringLiteral("headRepositoryOwner"));
    // A missing, null or non-object owner, or one without a string login, leaves
    // headRepositoryOwner unset, so ownedBy never counts its owner as differing.
    if (owner.isObject() && owner.toObject().value(QStringLiteral("login")).isString())
        info.headRepositoryOwner = owner.toObject().value(QStringLiteral("login")).toString();
    info.isCrossRepository = reader.optionalBoolean(QStringLiteral("isCrossRepository"));
    // Read as a qint64 first so an out-of-range number is rejected rather than wrapped by the cast
    // below.
    if (!reader.ok() || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    info.number = static_cast<int>(number);
    if (state == QLatin1String("OPEN"))
        info.state = info.isDraft ? PullRequestState::draft : PullRequestState::open;
    else if (state == QLatin1String("MERGED"))
        info.state = PullRequestState::merged;
    else
        info.state = PullRequestState::closed;
    return info;
}

// The answer of a gh command that exited 0. Else not signed in to `host` (the default host when
// none was given), where its words say so; otherwise gh's refusal, `command` with gh's words.
Result<CommandResult> answered(Result<CommandResult> result, const QString& command, const std::optional<QString>& host)
{
    // A runner failure and an exit of 0 both pass through unchanged; only a completed non-zero
    // exit becomes a failure here.
    if (!result || result->exitCode == 0)
        return result;
    // Any standard error mentioning "authentication", in any letter case, is taken as not signed
    // in; everything else becomes a command failure carrying gh's trimmed words.
    if (result->standardError.toLower().contains(QLatin1String("authentication")))
        return std::unexpected(
            Failure(TallowmereError::gitHubCLINotAuthenticated(host.value_or(GitRemoteURL::defaultGitHubHost))));
    return std::unexpected(
        Failure(TallowmereError::commandFailed(command, result->exitCode, result->standardError.trimmed())));
}

// Matches command failures named "gh pr list", which includes the code-0 failure for an unreadable
// list; sign-in and runner failures are not CommandFailed and do not match.
bool isListRefusal(const Failure& failure)
{
    const auto* failed = failure.as<TallowmereError::CommandFailed>();
    return failed && failed->command == PullRequestListCommand;
}

// The same open-or-draft test BranchPullRequests::chosen uses to prefer a pull request.
bool isOpenOrDraft(const PullRequestInfo& pullRequest)
{
    return pullRequest.state == PullRequestState::open || pullRequest.isDraft;
}

// The number that ends a pull request's address (".../pull/42"): an optional sign and decimal
// digits only, else 0.
int trailingNumber(const QString& url)
{
    // Examples: ".../pull/42" and ".../pull/42/" give 42 (empty pieces are skipped); ".../pull/4a"
    // and a lone "+" give 0; "99999999999" passes the digit scan but toInt fails, so 0.
    const QStringList pieces = url.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return 0;
    const QString& piece = pieces.last();
    const qsizetype digitsStart = piece.startsWith(QLatin1Char('+')) || piece.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (digitsStart == piece.size())
        return 0;
    for (qsizetype index = digitsStart; index < piece.size(); ++index)
        if (piece.at(index) < QLatin1Char('0') || piece.at(index) > QLatin1Char('9'))
            return 0;
    bool ok = false;
    const int number = piece.toInt(&ok, 10);
    return ok ? number : 0;
}

// gh's "--repo" value: "<owner>/<name>" names a repository on the host GH_HOST names, which every
// call about a repository sets; one on another host gh is signed in to is named with it as well.
QString repositoryArgument(const QString& repository, const GitHubHostAccess& access)
{
    // Example: "team/app" stays as it is when the access names no host, and becomes
    // "<host>/team/app" when it names one.
    const auto host = access.namedHost();
    return host ? *host + QLatin1Char('/') + repository : repository;
}

} // namespace

// The runner is held by shared ownership and used for every gh call this service makes.
GitHubCLIService::GitHubCLIService(std::shared_ptr<ProcessRunning> runner, QString executablePath)
    : m_runner(std::move(runner)), m_executablePath(std::move(executablePath))
{
}

// Host access is applied after the network environment and the two gh settings, so it is the last
// to write into the environment.
CommandInvocation GitHubCLIService::invocation(QStringList arguments, const std::optional<QString>& folder,
                                               const std::optional<GitHubHostAccess>& access, Seconds timeout) const
{
    CommandInvocation invocation;
    invocation.executablePath = m_executablePath;
    invocation.arguments = std::move(arguments);
    invocation.currentDirectory = folder;
    invocation.environment = CommandEnvironment::network();
    invocation.environment.insert(QStringLiteral("GH_PROMPT_DISABLED"), QStringLiteral("1"));
    invocation.environment.insert(QStringLiteral("GH_NO_UPDATE_NOTIFIER"), QStringLiteral("1"));
    if (access)
        access->applyTo(invocation.environment);
    invocation.timeout = timeout;
    return invocation;
}

// The callback runs `gh auth status` and parses signed-in hosts from standard output and standard
// error together; a failed run gives an empty list. GitHubHostAccess::of decides whether the
// callback is called.
GitHubHostAccess GitHubCLIService::hostAccess(const std::optional<QString>& host, std::stop_token stop) const
{
    return GitHubHostAccess::of(host, [&] {
        const auto result = m_runner->run(
            invocation({QStringLiteral("auth"), QStringLiteral("status")}, std::nullopt, std::nullopt, AuthStatusTimeout),
            std::move(stop));
        return result ? parseAuthenticatedHosts(result->outputString() + QLatin1Char('\n') + result->standardError)
                      : QStringList();
    });
}

// Stops at the first step that fails: `gh --version` must run and exit 0, its first non-empty line
// becoming the version, then `gh auth status` must complete. An empty list of signed-in hosts sets
// an error while isInstalled stays true.
GitHubIntegrationStatus GitHubCLIService::status(std::stop_token stop)
{
    GitHubIntegrationStatus status;
    status.executablePath = m_executablePath;

    const auto version = m_runner->run(invocation({QStringLiteral("--version")}, std::nullopt, std::nullopt, VersionTimeout), stop);
    if (!version || version->exitCode != 0) {
        status.errorDescription = QStringLiteral("gh could not be run.");
        return status;
    }
    status.isInstalled = true;
    const QStringList lines = nonEmptyLines(version->standardOutput);
    if (!lines.isEmpty())
        status.version = lines.first();

    const auto auth = m_runner->run(
        invocation({QStringLiteral("auth"), QStringLiteral("status")}, std::nullopt, std::nullopt, AuthStatusTimeout), stop);
    if (!auth) {
        status.errorDescription = QStringLiteral("gh auth status did not complete.");
        return status;
    }
    // gh exits non-zero when any host has a problem; the hosts it names as signed in still count.
    status.authenticatedHosts = parseAuthenticatedHosts(auth->outputString() + QLatin1Char('\n') + auth->standardError);
    if (status.authenticatedHosts.isEmpty())
        status.errorDescription = QStringLiteral("No authenticated GitHub host.");
    return status;
}

// Example: "  ✓ Logged in to github.com account <user> (keyring)" is split on spaces, and the
// piece after the first "to" gives "github.com". Both phrase tests ignore letter case; a host seen
// twice is kept once, in order of first appearance.
QStringList GitHubCLIService::parseAuthenticatedHosts(const QString& text)
{
    QStringList hosts;
    for (const QString& rawLine : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString line = trimmedOfSpaces(rawLine);
        if (!line.toLower().contains(QLatin1String("logged in to")))
            continue;
        const QStringList pieces = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const auto to = std::ranges::find_if(pieces, [](const QString& piece) { return piece.toLower() == QLatin1String("to"); });
        if (to == pieces.end() || std::next(to) == pieces.end())
            continue;
        const QString host = trimmedOf(*std::next(to), QLatin1Char(':'), QLatin1Char(','));
        if (!host.isEmpty() && !hosts.contains(host))
            hosts.append(host);
    }
    return hosts;
}

// Every failure gives absent rather than an error: a failed run, a non-zero exit, output that is
// not a JSON object, a missing, null or non-object defaultBranchRef, or a name that is not a
// string.
std::optional<QString> GitHubCLIService::defaultBranch(const QString& folder, const std::optional<QString>& host,
                                                       std::stop_token stop)
{
    const GitHubHostAccess access = hostAccess(host, stop);
    const auto result = m_runner->run(
        invocation({QStringLiteral("repo"), QStringLiteral("view"), QStringLiteral("--json"),
                    QStringLiteral("defaultBranchRef")},
                   folder, access, RepoViewTimeout),
        stop);
    if (!result || result->exitCode != 0)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(result->standardOutput);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue reference = document.object().value(QStringLiteral("defaultBranchRef"));
    if (reference.isUndefined() || reference.isNull())
        return std::nullopt;
    if (!reference.isObject())
        return std::nullopt;
    const QJsonValue name = reference.toObject().value(QStringLiteral("name"));
    if (!name.isString())
        return std::nullopt;
    return name.toString();
}

// An unreadable list decodes to an empty one here, whereas listPullRequests reports it as a
// failure.
QList<PullRequestInfo> GitHubCLIService::decodePullRequests(const QByteArray& json)
{
    return PullRequestListJson::read(json, decodeItem).value_or(QList<PullRequestInfo>());
}

Result<std::optional<PullRequestInfo>> GitHubCLIService::findPullRequest(const QString& headBranch,
                                                                         const QString& folder,
                                                                         const std::optional<QString>& host,
                                                                         std::stop_token stop)
{
    // No repository is passed, so gh works out the repository from `folder`.
    return findPullRequest(headBranch, folder, host, std::nullopt, hostAccess(host, stop), stop);
}

Result<QList<PullRequestInfo>> GitHubCLIService::pullRequests(const QString& headBranch, const QString& folder,
                                                              const std::optional<QString>& host,
                                                              const std::optional<QString>& repository,
                                                              std::stop_token stop)
{
    return listPullRequests(headBranch, folder, host, repository, hostAccess(host, stop), stop);
}

Result<QList<PullRequestInfo>> GitHubCLIService::listPullRequests(const QString& headBranch, const QString& folder,
                                                                  const std::optional<QString>& host,
                                                                  const std::optional<QString>& repository,
                                                                  const GitHubHostAccess& access, std::stop_token stop) const
{
    // `--state all` takes in closed and merged ones; PullRequestsListedAtMost is also the count
    // BranchPullRequests::own compares with to tell a full list that may have been cut.
    QStringList arguments{QStringLiteral("pr"),     QStringLiteral("list"), QStringLiteral("--head"), headBranch,
                          QStringLiteral("--state"), QStringLiteral("all"), QStringLiteral("--limit"),
                          QString::number(PullRequestsListedAtMost),
                          QStringLiteral("--json"), PullRequestFields};
    if (repository)
        arguments << QStringLiteral("--repo") << repositoryArgument(*repository, access);
    const auto result = answered(m_runner->run(invocation(arguments, folder, access, PullRequestListTimeout), std::move(stop)),
                                 PullRequestListCommand, host);
    if (!result)
        return std::unexpected(result.error());
    // A list with an item gh's words do not give is not known to be empty, nor to hold the branch's own.
    auto pullRequests = PullRequestListJson::read(result->standardOutput, decodeItem);
    // Code 0 marks unreadable output rather than a refusal; since the command name is the same,
    // isListRefusal still matches it.
    if (!pullRequests)
        return std::unexpected(Failure(TallowmereError::commandFailed(
            PullRequestListCommand, 0, QStringLiteral("gh printed a list of pull requests with an item that could not be read."))));
    return *std::move(pullRequests);
}

// As with decodePullRequests, an unreadable list becomes an empty one here.
QList<PullRequestInfo> GitHubCLIService::decodeBranchPullRequests(const QByteArray& json)
{
    return RestPullRequests::decodeList(json).value_or(QList<PullRequestInfo>());
}

Result<QList<PullRequestInfo>> GitHubCLIService::branchPullRequests(const QString& headBranch,
                                                                    const std::optional<QString>& forkOwner,
                                                                    const QString& folder,
                                                                    const std::optional<QString>& host,
                                                                    const QString& repository, std::stop_token stop)
{
    // Asks the REST API for pulls filtered by head "<owner>:<branch>". With forkOwner given, that
    // owner and `repository` are used as they are; without it, `gh api repos/<repository>` is read
    // first, and the full name and owner it returns serve for both the path and the filter.
    const GitHubHostAccess access = hostAccess(host, stop);
    // `gh api` is told a host other than its default as `--repo` is.
    QStringList toHost;
    if (const auto named = access.namedHost())
        toHost << QStringLiteral("--hostname") << *named;
    // Uses the same code-0 convention as the list's unreadable failure, but named ApiCommand, so
    // isListRefusal does not match it.
    const auto printedNothing = [] {
        return std::unexpected(Failure(
            TallowmereError::commandFailed(ApiCommand, 0, QStringLiteral("gh printed no answer that could be read."))));
    };

    // The repository as it is now: one that moved answers at its old name with its new one.
    QString asked = repository;
    std::optional<QString> owner = forkOwner;
    if (!owner) {
        const auto viewed = answered(
            m_runner->run(invocation(QStringList{QStringLiteral("api"), QStringLiteral("repos/") + repository} + toHost,
                                     folder, access, RepoViewTimeout),
                          stop),
            ApiCommand, host);
        if (!viewed)
            return std::unexpected(viewed.error());
        const auto named = RestPullRequests::decodeRepository(viewed->standardOutput);
        if (!named)
            return printedNothing();
        asked = named->first;
        owner = named->second;
    }

    // Example: asked "team/app", owner "team", branch "feature" gives GET repos/team/app/pulls
    // with head=team:feature, state=all and per_page set to BranchPullRequestsListedAtMost; with
    // --method GET, gh sends the -f fields as query parameters.
    const QStringList arguments =
        QStringList{QStringLiteral("api"),
                    QStringLiteral("--method"),
                    QStringLiteral("GET"),
                    QStringLiteral("repos/") + asked + QStringLiteral("/pulls"),
                    QStringLiteral("-f"),
                    QStringLiteral("head=") + *owner + QLatin1Char(':') + headBranch,
                    QStringLiteral("-f"),
                    QStringLiteral("state=all"),
                    QStringLiteral("-f"),
                    QStringLiteral("per_page=") + QString::number(BranchPullRequestsListedAtMost)}
        + toHost;
    const auto result =
        answered(m_runner->run(invocation(arguments, folder, access, PullRequestListTimeout), std::move(stop)), ApiCommand, host);
    if (!result)
        return std::unexpected(result.error());
    auto pullRequests = RestPullRequests::decodeList(result->standardOutput);
    if (!pullRequests)
        return printedNothing();
    return *std::move(pullRequests);
}

Result<std::optional<PullRequestInfo>> GitHubCLIService::findPullRequest(const QString& headBranch,
                                                                         const QString& folder,
                                                                         const std::optional<QString>& host,
                                                                         const std::optional<QString>& repository,
                                                                         const GitHubHostAccess& access,
                                                                         std::stop_token stop) const
{
    // The whole list goes to chosen with no filtering by owner, so the choice covers every branch
    // of that name gh listed.
    auto listed = listPullRequests(headBranch, folder, host, repository, access, std::move(stop));
    // A list gh refused for another reason than sign-in leaves the branch without a pull request here.
    if (!listed && isListRefusal(listed.error()))
        return std::optional<PullRequestInfo>{};
    if (!listed)
        return std::unexpected(listed.error());
    return BranchPullRequests::chosen(*std::move(listed));
}

// Needs an object whose "commits" is an array of objects each holding a string "oid"; one item
// that fails rejects the whole list. A missing authors array or first author leaves name and email
// unset, and a missing headline or body reads as an empty string.
std::optional<QList<PullRequestCommit>> GitHubCLIService::decodeCommits(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    const QJsonValue commits = document.isObject() ? document.object().value(QStringLiteral("commits")) : QJsonValue();
    if (!commits.isArray())
        return std::nullopt;
    QList<PullRequestCommit> listed;
    for (const QJsonValue& value : commits.toArray()) {
        const QJsonObject commit = value.toObject();
        const QJsonValue name = commit.value(QStringLiteral("oid"));
        if (!value.isObject() || !name.isString())
            return std::nullopt;
        // The rest only tells a commit rewritten on the host; where gh leaves it out, the name still counts.
        PullRequestCommit read{.oid = name.toString()};
        const QJsonArray authors = commit.value(QStringLiteral("authors")).toArray();
        const QJsonObject author = authors.isEmpty() ? QJsonObject() : authors.first().toObject();
        if (author.value(QStringLiteral("name")).isString())
            read.authorName = author.value(QStringLiteral("name")).toString();
        if (author.value(QStringLiteral("email")).isString())
            read.authorEmail = author.value(QStringLiteral("email")).toString();
        read.authoredDate = Json::parseDate(commit.value(QStringLiteral("authoredDate")).toString());
        read.messageHeadline = commit.value(QStringLiteral("messageHeadline")).toString();
        read.messageBody = commit.value(QStringLiteral("messageBody")).toString();
        listed.append(std::move(read));
    }
    return listed;
}

// Example: with no https address, number 42 and repository "team/app", gh runs `pr view 42 --json
// commits --repo team/app`, the repository prefixed with the host when the access names one.
Result<QList<PullRequestCommit>> GitHubCLIService::pullRequestCommits(const PullRequestInfo& pullRequest, const QString& folder,
                                                         const std::optional<QString>& host,
                                                         const std::optional<QString>& repository,
                                                         std::stop_token stop)
{
    const GitHubHostAccess access = hostAccess(host, stop);
    // Its address names the pull request wherever it was found; gh reads the repository from it.
    const bool byAddress = pullRequest.url.startsWith(QLatin1String("https://"));
    QStringList arguments{QStringLiteral("pr"), QStringLiteral("view"),
                          byAddress ? pullRequest.url : QString::number(pullRequest.number), QStringLiteral("--json"),
                          QStringLiteral("commits")};
    if (!byAddress && repository)
        arguments << QStringLiteral("--repo") << repositoryArgument(*repository, access);
    const auto result = answered(m_runner->run(invocation(arguments, folder, access, PullRequestViewTimeout), std::move(stop)),
                                 PullRequestViewCommand, host);
    if (!result)
        return std::unexpected(result.error());
    auto commits = decodeCommits(result->standardOutput);
    if (!commits)
        return std::unexpected(Failure(TallowmereError::commandFailed(
            PullRequestViewCommand, 0, QStringLiteral("gh printed no list of commits that could be read."))));
    return std::move(*commits);
}

// Returns an open or draft pull request the head branch already owns instead of opening a second
// one; otherwise writes the body to a file, runs `gh pr create --draft` and reads the result back.
Result<PullRequestInfo> GitHubCLIService::createDraftPullRequest(const QString& base, const QString& head,
                                                                 const QString& title, const QString& body,
                                                                 const QString& folder,
                                                                 const std::optional<QString>& host,
                                                                 const std::optional<QString>& repository,
                                                                 std::stop_token stop)
{
    const GitHubHostAccess access = hostAccess(host, stop);
    // gh lists a pull request by its branch alone, whichever fork the branch is in: only one from
    // the head's own repository is this branch's.
    // "<branch>" is a branch of the repository asked about, whatever owner gh names for it now.
    const qsizetype colon = head.lastIndexOf(QLatin1Char(':'));
    const QString headBranch = head.mid(colon + 1);
    BranchPullRequests::PushedTo pushedTo{std::nullopt, colon <= 0};
    if (colon > 0)
        pushedTo.owner = head.left(colon);
    else if (repository)
        pushedTo.owner = repository->section(QLatin1Char('/'), 0, 0);
    const auto listed = listPullRequests(headBranch, folder, host, repository, access, stop);
    if (!listed)
        return std::unexpected(listed.error());
    // A merged or closed pull request does not stop a new one being created; only an open or draft
    // one is returned as is.
    const auto existing = BranchPullRequests::chosen(BranchPullRequests::ownedBy(*listed, pushedTo));
    if (existing && isOpenOrDraft(*existing))
        return *existing;

    // A failure to write the body file ends the call before gh runs.
    auto bodyFile = PullRequestBodyFile::write(body);
    if (!bodyFile)
        return std::unexpected(bodyFile.error());

    QStringList arguments{QStringLiteral("pr"),    QStringLiteral("create"), QStringLiteral("--draft"),
                          QStringLiteral("--base"), base,                     QStringLiteral("--head"),
                          head,                    QStringLiteral("--title"), title,
                          QStringLiteral("--body-file"), bodyFile->path()};
    if (repository)
        arguments << QStringLiteral("--repo") << repositoryArgument(*repository, access);
    const auto created = m_runner->run(invocation(arguments, folder, access, PullRequestCreateTimeout), stop);
    if (!created)
        return std::unexpected(created.error());
    // This exit is not passed through answered, so a sign-in problem here surfaces as a creation
    // failure carrying gh's standard error.
    if (created->exitCode != 0)
        return std::unexpected(Failure(TallowmereError::pullRequestCreationFailed(created->standardError)));

    // The pull request exists now. Reading it back gives its full record; when that fails, what
    // `pr create` printed still names it, and reporting a failure would hide a pull request that
    // was opened.
    const auto requery = listPullRequests(headBranch, folder, host, repository, access, stop);
    // When the list fails again or holds none of the branch's own, the call falls through to the
    // address gh printed.
    if (requery) {
        if (auto made = BranchPullRequests::chosen(BranchPullRequests::ownedBy(*requery, pushedTo)))
            return *std::move(made);
    }

    // gh's last non-empty output line is taken as the address; trailingNumber gives 0 when it does
    // not end in a number, and the rest of the record comes from the arguments given.
    const QStringList lines = nonEmptyLines(created->standardOutput);
    PullRequestInfo made;
    made.url = lines.isEmpty() ? QString() : lines.last();
    made.number = trailingNumber(made.url);
    made.title = title;
    made.state = PullRequestState::draft;
    made.isDraft = true;
    made.headRefName = headBranch;
    made.baseRefName = base;
    return made;
}
