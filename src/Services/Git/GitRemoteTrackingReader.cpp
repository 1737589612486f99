/*
 * Reads a worktree's remote-tracking state by running git through a GitCommandRunner, each command
 * with a 20-second limit and the stop token given at construction. `remotes` lists each remote
 * with its fetch and push URLs. `tracking` takes "origin" or else the first remote, reads the
 * upstream's behind and ahead counts and the remote's default branch, checks whether HEAD is
 * reachable from that branch, and counts the commits HEAD has beyond a base. With no remote, no
 * HEAD commit or no default branch, the base falls back to a local "main" or "master". Numbers
 * that are not plain whole numbers leave their fields unset.
 */
#include "Services/Git/GitRemoteTrackingReader.h"

#include <QRegularExpression>

#include <chrono>
#include <limits>

namespace {

using namespace std::chrono_literals;

// Applied to every command this reader runs, through both `query` and `succeeds`.
constexpr auto CommandTimeout = 20s;

} // namespace

GitRemoteTrackingReader::GitRemoteTrackingReader(GitCommandRunner git, std::stop_token stop)
    : m_git(std::move(git)), m_stop(std::move(stop))
{
}

std::optional<QString> GitRemoteTrackingReader::query(const QStringList& arguments, const QString& folder) const
{
    return m_git.optionalString(arguments, folder, CommandTimeout, m_stop);
}

bool GitRemoteTrackingReader::succeeds(const QStringList& arguments, const QString& folder) const
{
    return m_git.succeeds(arguments, folder, CommandTimeout, m_stop);
}

QList<GitRemote> GitRemoteTrackingReader::remotes(const QString& folder) const
{
    QList<GitRemote> remotes;
    const auto names = query({QStringLiteral("remote")}, folder);
    if (!names)
        return remotes;
    for (const QString& name : names->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        GitRemote remote;
        remote.name = name;
        // When the push URL cannot be read, the fetch URL stands in, so a remote with no readable
        // URL at all also gets an empty push URL.
        remote.fetchURL = query({QStringLiteral("remote"), QStringLiteral("get-url"), name}, folder).value_or(QString());
        remote.pushURL =
            query({QStringLiteral("remote"), QStringLiteral("get-url"), QStringLiteral("--push"), name}, folder)
                .value_or(remote.fetchURL);
        remotes.append(remote);
    }
    return remotes;
}

// Returns a pointer into `remotes`, so it is valid only while that list lives unchanged. "origin"
// wins wherever it sits, else the first remote; an empty list gives null. For example, [upstream,
// origin] gives origin.
const GitRemote* GitRemoteTrackingReader::chooseRemote(const QList<GitRemote>& remotes)
{
    for (const GitRemote& remote : remotes)
        if (remote.name == QLatin1String("origin"))
            return &remote;
    return remotes.isEmpty() ? nullptr : &remotes.first();
}

RemoteTrackingState GitRemoteTrackingReader::tracking(const QString& folder, const Worktree& worktree) const
{
    RemoteTrackingState state;
    // Captures `state` by reference and returns a copy, so each early return keeps the fields
    // already filled (remote name, upstream, counts) and only adds a local base and its count.
    const auto countAgainstLocalBase = [&] {
        state.baseRef = localBaseRef(folder);
        state.uniqueCommitCount = uniqueCommitCount(folder, state.baseRef);
        return state;
    };

    const GitRemote* chosen = chooseRemote(worktree.remotes);
    if (!chosen)
        return countAgainstLocalBase();
    // The chosen remote decides the default branch and the base even when the upstream
    // belongs to another remote.
    state.remoteName = chosen->name;

    state.upstreamBranch = query({QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"),
                                  QStringLiteral("--symbolic-full-name"), QStringLiteral("@{upstream}")},
                                 folder);
    if (state.upstreamBranch) {
        // With --left-right --count, `upstream...HEAD` prints the commits only on the upstream,
        // then those only on HEAD: "3\t5" means 3 behind and 5 ahead.
        const auto counts = query({QStringLiteral("rev-list"), QStringLiteral("--left-right"), QStringLiteral("--count"),
                                   *state.upstreamBranch + QStringLiteral("...HEAD")},
                                  folder);
        // Behind and ahead stay unset unless the output holds exactly two whole numbers.
        if (const auto behindAhead = counts ? parseBehindAhead(*counts) : std::nullopt) {
            state.behind = behindAhead->first;
            state.ahead = behindAhead->second;
        }
    }

    state.defaultBranch = defaultBranch(folder, chosen->name);
    if (!worktree.headSHA)
        return countAgainstLocalBase();

    const QString& head = *worktree.headSHA;
    state.headIsRemotelyPreserved =
        query({QStringLiteral("branch"), QStringLiteral("-r"), QStringLiteral("--contains"), head}, folder).has_value();

    if (!state.defaultBranch)
        return countAgainstLocalBase();
    // For example, remote "origin" and default "main" give "origin/main", the base used for both
    // the ancestry check and the unique count.
    const QString remoteBase = chosen->name + QLatin1Char('/') + *state.defaultBranch;
    state.baseRef = remoteBase;
    state.reachableFromDefaultBranch =
        succeeds({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), head, remoteBase}, folder);
    state.uniqueCommitCount = uniqueCommitCount(folder, remoteBase);
    return state;
}

std::optional<QString> GitRemoteTrackingReader::defaultBranch(const QString& folder, const QString& remote) const
{
    // When the remote's HEAD ref resolves, its name is reduced to a bare branch. Otherwise the
    // first of main or master that exists under the remote is taken.
    const auto symbolicHead = query({QStringLiteral("symbolic-ref"), QStringLiteral("--quiet"), QStringLiteral("--short"),
                                     QStringLiteral("refs/remotes/") + remote + QStringLiteral("/HEAD")},
                                    folder);
    if (symbolicHead)
        return branchFromRemoteHead(*symbolicHead, remote);
    return firstExisting(folder, QStringLiteral("refs/remotes/") + remote + QLatin1Char('/'));
}

std::optional<QString> GitRemoteTrackingReader::localBaseRef(const QString& folder) const
{
    return firstExisting(folder, QStringLiteral("refs/heads/"));
}

// Tries "main" before "master" and returns the bare name, not the full ref; when neither exists
// the result is empty.
std::optional<QString> GitRemoteTrackingReader::firstExisting(const QString& folder, const QString& prefix) const
{
    for (const QString& candidate : {QStringLiteral("main"), QStringLiteral("master")}) {
        if (succeeds({QStringLiteral("show-ref"), QStringLiteral("--verify"), QStringLiteral("--quiet"), prefix + candidate},
                     folder))
            return candidate;
    }
    return std::nullopt;
}

std::optional<int> GitRemoteTrackingReader::uniqueCommitCount(const QString& folder,
                                                             const std::optional<QString>& base) const
{
    // Without a base the count stays unset rather than zero.
    if (!base)
        return std::nullopt;
    const auto output =
        query({QStringLiteral("rev-list"), QStringLiteral("--count"), *base + QStringLiteral("..HEAD")}, folder);
    return output ? parseWholeNumber(*output) : std::nullopt;
}

std::optional<std::pair<int, int>> GitRemoteTrackingReader::parseBehindAhead(const QString& output)
{
    // Pieces that are not whole numbers are dropped before the check for exactly two, so "3\tx\t5"
    // still yields (3, 5).
    static const QRegularExpression separators(QStringLiteral("[\\t ]"));
    QList<int> numbers;
    for (const QString& piece : output.split(separators, Qt::SkipEmptyParts))
        if (const auto number = parseWholeNumber(piece))
            numbers.append(*number);
    if (numbers.size() != 2)
        return std::nullopt;
    return std::pair{numbers[0], numbers[1]};
}

std::optional<int> GitRemoteTrackingReader::parseWholeNumber(const QString& text)
{
    // The pattern admits only an optional sign and digits; toInt then rejects values outside int's
    // range, so "99999999999" yields nothing.
    static const QRegularExpression wholeNumber(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!wholeNumber.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString GitRemoteTrackingReader::branchFromRemoteHead(const QString& symbolicHead, const QString& remote)
{
    // Strips "refs/heads/" or "refs/remotes/", then the remote's own prefix. With remote "origin",
    // both "refs/remotes/origin/main" and "origin/main" give "main". sizeof minus one is the
    // literal's length without its terminating NUL.
    QString name = symbolicHead;
    if (name.startsWith(QLatin1String("refs/heads/")))
        name.remove(0, qsizetype(sizeof("refs/heads/") - 1));
    else if (name.startsWith(QLatin1String("refs/remotes/")))
        name.remove(0, qsizetype(sizeof("refs/remotes/") - 1));
    const QString remotePrefix = remote + QLatin1Char('/');
    if (name.startsWith(remotePrefix))
        name.remove(0, remotePrefix.size());
    return name;
}
