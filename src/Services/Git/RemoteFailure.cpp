// Git: tells from git's error output why a remote could not be used, and says so in words.
#include "Services/Git/RemoteFailure.h"

#include "Shared/Formatting/CredentialMasking.h"
#include "Shared/Formatting/Sentences.h"

#include <QRegularExpression>
#include <QStringList>

#include <initializer_list>

namespace {

// Cap on the length of git's words kept for a failure; an ellipsis takes the last place, so a
// longer text ends at exactly 400 characters.
constexpr qsizetype longestWords = 400;

// Case-insensitive substring test that stops at the first phrase found; an empty list never
// matches.
bool saysAnyOf(const QString& text, std::initializer_list<const char*> phrases)
{
    for (const char* phrase : phrases) {
        if (text.contains(QLatin1String(phrase), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Git's hint after every failed connection, the same whatever went wrong, which would make every
// failure read as a question of access rights; and git's note that the password dialog, which the
// network environment turns off, gave nothing.
bool isGenericHint(const QString& line)
{
    // Tested line by line in wordsOf, so a line that only mentions one of these phrases is dropped
    // in full.
    return saysAnyOf(line, {"Could not read from remote repository", "Please make sure you have the correct access rights",
                            "and the repository exists", "unable to read askpass response"});
}

// Keeps git's non-empty, trimmed lines without the generic hints, joined with spaces. When every
// line is a hint, all of them are kept, so the user still sees something: "fatal: Could not read
// from remote repository." alone stays as it is. Empty output gives an empty string.
QString wordsOf(const QString& errorOutput)
{
    QStringList kept;
    QStringList all;
    for (const QString& line : errorOutput.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        all.append(trimmed);
        if (!isGenericHint(trimmed))
            kept.append(trimmed);
    }
    // Lines are joined by single spaces, so the text reads as one paragraph in the description.
    QString words = (kept.isEmpty() ? all : kept).join(QLatin1Char(' '));
    // For 450 characters, the first 399 are kept and U+2026 is appended, giving 400; masking runs
    // on the shortened text.
    if (words.size() > longestWords)
        words = words.left(longestWords - 1) + QChar(0x2026);
    return CredentialMasking::masked(words);
}

// The standard names of the HTTP statuses a git server or a proxy in front of it answers with.
struct StatusName {
    int status;
    const char* name;
};
// Only these statuses get a name in the clause; any other status is still shown as a number.
constexpr StatusName statusNames[] = {
    {400, "Bad Request"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {411, "Length Required"},
    {413, "Content Too Large"},
    {429, "Too Many Requests"},
    {500, "Internal Server Error"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
};

// Linear search of the table; an unlisted status such as 418 gives an empty name, and clause then
// leaves out the parenthesis.
QString statusName(int status)
{
    for (const StatusName& known : statusNames) {
        if (known.status == status)
            return QString::fromLatin1(known.name);
    }
    return {};
}

} // namespace

// Order of the checks: a command that did not run at all (time-out or other error) comes first,
// then a clean exit, then the --exit-code case, then git's words. Only the program's time-out
// gives `unfinished`, carrying its seconds and no words of git's. Any other run error keeps its
// own description as the words.
std::optional<RemoteFailure> RemoteFailure::of(const Result<CommandResult>& outcome, bool noBranchesExit)
{
    if (!outcome) {
        // The program's own time-out: git said nothing, so nothing tells that the host was silent.
        if (const auto* late = outcome.error().as<TallowmereError::CommandTimedOut>())
            return RemoteFailure{Kind::unfinished, QString(), static_cast<int>(late->seconds)};
        return RemoteFailure{Kind::other, outcome.error().description()};
    }
    if (outcome->exitCode == 0)
        return std::nullopt;
    // Exit code 2 counts as "no branches" only when the caller passed --exit-code; without it, a 2
    // goes through the classification like any other failure.
    if (noBranchesExit && outcome->exitCode == 2)
        return RemoteFailure{Kind::noBranches, wordsOf(outcome->standardError)};
    RemoteFailure failure{classified(outcome->standardError), wordsOf(outcome->standardError)};
    // classified returns serverAnswered only when httpStatusOf found a status, so the fallback 0
    // is not reached on that path.
    if (failure.kind == Kind::serverAnswered)
        failure.httpStatus = httpStatusOf(outcome->standardError).value_or(0);
    return failure;
}

// The first match in the whole output wins. "error: RPC failed; HTTP 413 curl 22" fills the first
// group with "413"; "The requested URL returned error: 403" leaves it empty and fills the second
// with "403". Only three-digit codes from 100 to 599 match.
std::optional<int> RemoteFailure::httpStatusOf(const QString& errorOutput)
{
    // git's own line of a request that failed ("error: RPC failed; HTTP 413 curl 22 …"), and curl's
    // words that git passes on ("fatal: unable to access '…': The requested URL returned error: 403").
    static const QRegularExpression status(
        QStringLiteral("RPC failed; HTTP ([1-5][0-9][0-9])|The requested URL returned error: ([1-5][0-9][0-9])"));
    const QRegularExpressionMatch match = status.match(errorOutput);
    if (!match.hasMatch())
        return std::nullopt;
    return (match.captured(1).isEmpty() ? match.captured(2) : match.captured(1)).toInt();
}

// The first matching group decides, so the order is part of the rules. An output with both
// "Authentication failed" and "Repository not found" is signInRefused. "Failed to connect …
// Timeout was reached" is noAnswer, because that check runs before the unreachable one, which also
// lists "Failed to connect to". A 413 followed by "the remote end hung up unexpectedly" is
// serverAnswered, not connectionLost.
RemoteFailure::Kind RemoteFailure::classified(const QString& errorOutput)
{
    // The sign-in first: a refused one may come with a "not found" of a repository the server
    // will not show to a stranger.
    if (saysAnyOf(errorOutput, {"could not read Username", "could not read Password", "terminal prompts disabled"}))
        return Kind::signInNeeded;
    if (saysAnyOf(errorOutput, {"Authentication failed", "Invalid username or password", "Invalid username or token",
                                "HTTP Basic: Access denied", "The requested URL returned error: 401"}))
        return Kind::signInRefused;
    if (saysAnyOf(errorOutput, {"Permission denied (publickey", "No supported authentication methods available"}))
        return Kind::keyRefused;
    if (saysAnyOf(errorOutput, {"Could not resolve hostname", "Could not resolve host", "Name or service not known",
                                "Temporary failure in name resolution", "No address associated with hostname",
                                "nodename nor servname provided"}))
        return Kind::hostNotFound;
    // curl's "Failed to connect … after 15000 ms: Timeout was reached" is a time-out, not a refusal;
    // "Operation too slow" is the low-speed limit ending a transfer that stalled.
    if (saysAnyOf(errorOutput, {"timed out", "Timeout was reached", "Operation too slow"}))
        return Kind::noAnswer;
    if (saysAnyOf(errorOutput, {"Connection refused", "Network is unreachable", "No route to host",
                                "Couldn't connect to server", "Failed to connect to"}))
        return Kind::unreachable;
    if (saysAnyOf(errorOutput, {"does not appear to be a git repository", "Repository not found", "' not found",
                                "No such repository"}))
        return Kind::noRepository;
    // Checked after the sign-in (a 401) and a repository that is not there (a 404 git words so).
    if (httpStatusOf(errorOutput))
        return Kind::serverAnswered;
    if (saysAnyOf(errorOutput, {"the remote end hung up unexpectedly", "Empty reply from server",
                                "unexpected disconnect while reading sideband packet", "Connection reset by peer",
                                "closed by remote host", "transfer closed with outstanding read data remaining"}))
        return Kind::connectionLost;
    return Kind::other;
}

// Starts in lower case so it can sit inside a caller's sentence; described capitalises it. For
// serverAnswered with 502 and remote "origin": "the server of the remote origin answered HTTP 502
// (Bad Gateway)". Every kind gives a non-empty clause.
QString RemoteFailure::clause(const QString& remote) const
{
    const QString named = QStringLiteral("the remote ") + remote;
    switch (kind) {
    case Kind::signInRefused:
        return named + QStringLiteral(" refused the sign-in");
    case Kind::signInNeeded:
        return named + QStringLiteral(" asked for a sign-in, and none was saved for it");
    case Kind::keyRefused:
        return named + QStringLiteral(" refused the SSH key");
    case Kind::hostNotFound:
        return QStringLiteral("the host of ") + named + QStringLiteral(" was not found");
    case Kind::noAnswer:
        return named + QStringLiteral(" did not answer in time");
    case Kind::unfinished:
        return QStringLiteral("git did not finish talking to ") + named + QStringLiteral(" within ")
            + QString::number(limitSeconds) + QStringLiteral(" seconds");
    case Kind::unreachable:
        return named + QStringLiteral(" could not be reached");
    case Kind::noRepository:
        return named + QStringLiteral(" has no repository at its address that can be read");
    case Kind::noBranches:
        return named + QStringLiteral(" answered, but it has no branches");
    case Kind::serverAnswered: {
        const QString name = statusName(httpStatus);
        return QStringLiteral("the server of ") + named + QStringLiteral(" answered HTTP ") + QString::number(httpStatus)
            + (name.isEmpty() ? QString() : QStringLiteral(" (") + name + QLatin1Char(')'));
    }
    case Kind::connectionLost:
        return QStringLiteral("the connection to ") + named + QStringLiteral(" ended before git was done");
    case Kind::other:
        break;
    }
    return QStringLiteral("Git could not use ") + named;
}

// serverAnswered and other get no advice, because git's words are all there is to go by for them.
QString RemoteFailure::advice() const
{
    switch (kind) {
    case Kind::signInRefused:
        return QStringLiteral("The saved password or token may have expired: sign in to the remote again, then try again.");
    case Kind::signInNeeded:
        return QStringLiteral("Sign in to the remote so that your credential helper keeps the sign-in, then try again.");
    case Kind::keyRefused:
        return QStringLiteral("Check that your SSH key is loaded in your SSH agent and added to your account on the server, "
                              "then try again.");
    case Kind::hostNotFound:
        return QStringLiteral("Check the remote's address and your network connection (a company host may need its "
                              "VPN), then try again.");
    case Kind::noAnswer:
        return QStringLiteral("Connect to the remote's network (a VPN, say) and try again.");
    case Kind::unfinished:
        // signInMayWait is set from outside (by SignInWait::note), after `of` has built the
        // failure.
        if (signInMayWait)
            return QStringLiteral("A sign-in prompt of your credential helper may be waiting (a keyring to unlock, a "
                                  "PIN to enter): answer it, or sign in to the remote once with git in a terminal, "
                                  "then try again.");
        return QStringLiteral("The remote may be slow to answer, or the connection to it lost: try again, and if it "
                              "keeps happening, check your network connection (a VPN, say).");
    case Kind::unreachable:
        return QStringLiteral("Check your network connection and the remote's address, then try again.");
    case Kind::noRepository:
        return QStringLiteral("Check the remote's address and that you may read the repository there, then try again.");
    case Kind::noBranches:
        return QStringLiteral("Work is preserved only to a remote that holds the project's branches: push one there "
                              "first, then try again.");
    case Kind::connectionLost:
        return QStringLiteral("The server, or something between it and this computer (a proxy, a firewall, the network), "
                              "closed the connection: try again, and if it keeps happening, check your network connection.");
    case Kind::serverAnswered:
    case Kind::other:
        break;
    }
    return {};
}

QString RemoteFailure::gitsWords() const
{
    // Empty when git said nothing, as for the program's own time-out.
    return gitSaid.isEmpty() ? QString() : QStringLiteral("Git said: ") + gitSaid;
}

QString RemoteFailure::described(const QString& remote) const
{
    QString sentence = clause(remote);
    // Safe to index because clause is never empty: "the remote origin …" becomes "The remote
    // origin …".
    sentence[0] = sentence[0].toUpper();
    return Sentences::joined({sentence, advice(), gitsWords()});
}
