// Git inspection: asks `remote -v`, `for-each-ref` and `rev-list`, else the separate queries.
#include "Services/Git/Inspection/GitRemoteTrackingReader.h"

#include "Services/Git/Inspection/ListedRemote.h"
#include "Shared/Foundation/PathBytes.h"

#include <QRegularExpression>

#include <chrono>
#include <limits>

namespace {

using namespace std::chrono_literals;

// The timeout of every command this reader runs.
constexpr auto CommandTimeout = 20s;

} // namespace

GitRemoteTrackingReader::GitRemoteTrackingReader(GitCommandRunner git, std::stop_token stop)
    : m_git(std::move(git)), m_stop(std::move(stop))
{
}

// Every query shares this timeout and the stop token given at construction.
std::optional<QString> GitRemoteTrackingReader::query(const QStringList& arguments, const QString& folder) const
{
    return m_git.optionalString(arguments, folder, CommandTimeout, m_stop);
}

bool GitRemoteTrackingReader::succeeds(const QStringList& arguments, const QString& folder) const
{
    return m_git.succeeds(arguments, folder, CommandTimeout, m_stop);
}

// One "git remote" for the names, then two get-url calls per remote; listedRemotes falls back to
// this. A failed fetch URL is empty, and a failed push URL takes the fetch URL.
QList<GitRemote> GitRemoteTrackingReader::remotes(const QString& folder) const
{
    QList<GitRemote> remotes;
    const auto names = query({QStringLiteral("remote")}, folder);
    if (!names)
        return remotes;
    for (const QString& name : names->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        GitRemote remote;
        remote.name = name;
        remote.fetchURL = query({QStringLiteral("remote"), QStringLiteral("get-url"), QStringLiteral("--"), name}, folder).value_or(QString());
        remote.pushURL =
            query({QStringLiteral("remote"), QStringLiteral("get-url"), QStringLiteral("--push"), QStringLiteral("--"), name}, folder)
                .value_or(remote.fetchURL);
        remotes.append(remote);
    }
    return remotes;
}

// "origin" wins wherever it stands, else the first remote; null for an empty list. The pointer
// points into remotes, so it lives only as long as that list.
const GitRemote* GitRemoteTrackingReader::chooseRemote(const QList<GitRemote>& remotes)
{
    for (const GitRemote& remote : remotes)
        if (remote.name == QLatin1String("origin"))
            return &remote;
    return remotes.isEmpty() ? nullptr : &remotes.first();
}

// One command per fact, and the fallback of listedTracking. Upstream and default branch are read
// before the checks on HEAD, so the early returns after them still carry both.
RemoteTrackingState GitRemoteTrackingReader::tracking(const QString& folder, const Worktree& worktree) const
{
    RemoteTrackingState state;
    // Used where no remote, no HEAD commit or no default branch is known: the base is local main
    // or master, and the state returned keeps every field set so far.
    const auto countAgainstLocalBase = [&] {
        state.baseRef = localBaseRef(folder);
        state.uniqueCommitCount = uniqueCommitCount(folder, localBranchRef(state.baseRef));
        return state;
    };

    const GitRemote* chosen = chooseRemote(worktree.remotes);
    if (!chosen)
        return countAgainstLocalBase();
    // The chosen remote decides the default branch and the base even when the upstream
    // belongs to another remote.
    state.remoteName = chosen->name;

    readUpstream(folder, state);

    state.defaultBranch = defaultBranch(folder, chosen->name);
    if (!worktree.headSHA)
        return countAgainstLocalBase();

    const QString& head = *worktree.headSHA;
    state.headIsRemotelyPreserved =
        query({QStringLiteral("branch"), QStringLiteral("-r"), QStringLiteral("--contains"), head}, folder).has_value();
    // Unpushed commits are counted only without an upstream and when no remote branch holds HEAD;
    // otherwise the field stays unset.
    if (countsUnpushedCommits(state))
        state.unpushedCommitCount = commitsOnNoRemote(folder, head);

    if (!state.defaultBranch)
        return countAgainstLocalBase();
    // The short name is shown as the base; commands get the full ref, since "origin/main" could
    // also name a local branch.
    state.baseRef = chosen->name + QLatin1Char('/') + *state.defaultBranch;
    const QString remoteBase = remoteBranchRef(chosen->name, *state.defaultBranch);
    state.reachableFromDefaultBranch =
        succeeds({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), head, remoteBase}, folder);
    state.uniqueCommitCount = uniqueCommitCount(folder, remoteBase);
    return state;
}

// @{upstream} gives a short name such as "origin/feature". In "upstream...HEAD" the left side is
// the upstream, so --left-right --count prints behind first: "2\t5" means 2 behind, 5 ahead. If
// counting fails, the upstream stays set and behind and ahead stay as they were.
void GitRemoteTrackingReader::readUpstream(const QString& folder, RemoteTrackingState& state) const
{
    state.upstreamBranch = m_git.optionalName({QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"),
                                               QStringLiteral("--symbolic-full-name"), QStringLiteral("@{upstream}")},
                                              folder, CommandTimeout, m_stop);
    if (!state.upstreamBranch)
        return;
    const auto counts = query({QStringLiteral("rev-list"), QStringLiteral("--left-right"), QStringLiteral("--count"),
                               *state.upstreamBranch + QStringLiteral("...HEAD")},
                              folder);
    if (const auto behindAhead = counts ? parseBehindAhead(*counts) : std::nullopt) {
        state.behind = behindAhead->first;
        state.ahead = behindAhead->second;
    }
}

// One "git remote -v" for every remote; if it fails or cannot be parsed, remotes() asks remote by
// remote.
QList<GitRemote> GitRemoteTrackingReader::listedRemotes(const QString& folder) const
{
    const auto listing = m_git.run({QStringLiteral("remote"), QStringLiteral("-v")}, folder, CommandTimeout, false, m_stop);
    if (!listing || listing->exitCode != 0)
        return remotes(folder);

    const auto listed = ListedRemote::parsed(listing->outputString());
    if (!listed)
        return remotes(folder);

    QList<GitRemote> remotes;
    for (const ListedRemote& found : *listed) {
        const QString& name = found.name;
        GitRemote remote;
        remote.name = name;
        // A remote listed without a URL, or missing its fetch or push line, is asked for directly,
        // as in remotes().
        if (found.withoutURL || !found.fetchURL || !found.pushURL) {
            remote.fetchURL =
                query({QStringLiteral("remote"), QStringLiteral("get-url"), QStringLiteral("--"), name}, folder).value_or(QString());
            remote.pushURL =
                query({QStringLiteral("remote"), QStringLiteral("get-url"), QStringLiteral("--push"), QStringLiteral("--"), name}, folder)
                    .value_or(remote.fetchURL);
        } else {
            remote.fetchURL = *found.fetchURL;
            // An empty push URL falls back to the fetch URL.
            remote.pushURL = found.pushURL->isEmpty() ? remote.fetchURL : *found.pushURL;
        }
        remotes.append(remote);
    }
    return remotes;
}

// One for-each-ref giving four NUL-separated fields per ref: name, symbolic target, short upstream
// and tracking text; %00 in the format is a NUL byte, which no ref name holds. Absent if git fails
// or any line has another count of fields, and listedTracking then falls back to tracking().
std::optional<GitRemoteTrackingReader::RefListing> GitRemoteTrackingReader::listRefs(const QString& folder,
                                                                                   const QStringList& patterns) const
{
    QStringList arguments{QStringLiteral("for-each-ref"),
                          QStringLiteral("--format=%(refname)%00%(symref)%00%(upstream:short)%00"
                                         "%(upstream:track,nobracket)")};
    arguments.append(patterns);
    const auto listing = m_git.run(arguments, folder, CommandTimeout, false, m_stop);
    if (!listing || listing->exitCode != 0)
        return std::nullopt;
    RefListing refs;
    // Names by their exact bytes: "x\xff" and "x\uFFFD" decoded the usual way would become one.
    for (const QByteArray& line : listing->standardOutput.split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split('\0');
        if (fields.size() != 4)
            return std::nullopt;
        // Keyed by full ref name, so lookups below must use whole names.
        refs.insert(PathBytes::decode(fields[0]),
                    ListedRef{PathBytes::decode(fields[1]), PathBytes::decode(fields[2]), PathBytes::decode(fields[3])});
    }
    return refs;
}

// main is tried before master; prefix is a full ref prefix such as "refs/remotes/origin/".
std::optional<QString> GitRemoteTrackingReader::firstDefaultBranch(const QString& prefix,
                                                                   const std::function<bool(const QString&)>& exists)
{
    for (const QString& candidate : {QStringLiteral("main"), QStringLiteral("master")})
        if (exists(prefix + candidate))
            return candidate;
    return std::nullopt;
}

std::optional<QString> GitRemoteTrackingReader::firstListed(const RefListing& refs, const QString& prefix)
{
    return firstDefaultBranch(prefix, [&](const QString& ref) { return refs.contains(ref); });
}

// The same state as tracking() with fewer commands: one for-each-ref answers upstream, tracking
// counts, default branch and local base, and tracking() is asked only when that listing fails.
RemoteTrackingState GitRemoteTrackingReader::listedTracking(const QString& folder, const Worktree& worktree,
                                                            const std::optional<QString>& headRef) const
{
    static const QString localBranches = QStringLiteral("refs/heads/");
    const GitRemote* chosen = chooseRemote(worktree.remotes);
    // Empty without a remote, and every use below comes only once a remote is known.
    const QString remoteRefs = chosen ? QStringLiteral("refs/remotes/") + chosen->name + QLatin1Char('/') : QString();
    // HEAD's upstream can be read from the listing only when HEAD is a local branch and a remote
    // exists.
    const bool onBranch = chosen && headRef && headRef->startsWith(localBranches);

    // for-each-ref matches a pattern as a whole name or a leading part of one; lookups below
    // take whole names only.
    QStringList patterns;
    // A name git could not be handed byte for byte is looked up among all branches.
    if (onBranch)
        patterns.append(PathBytes::namedExactlyByQt(*headRef) ? *headRef : localBranches);
    if (chosen)
        patterns << remoteRefs + QStringLiteral("HEAD") << remoteRefs + QStringLiteral("main")
                 << remoteRefs + QStringLiteral("master");
    // Local main and master are always listed, for the base used without a remote or a default
    // branch.
    patterns << localBranches + QStringLiteral("main") << localBranches + QStringLiteral("master");
    const auto refs = listRefs(folder, patterns);
    if (!refs)
        return tracking(folder, worktree);

    RemoteTrackingState state;
    const auto countAgainstLocalBase = [&] {
        state.baseRef = firstListed(*refs, localBranches);
        state.uniqueCommitCount = uniqueCommitCount(folder, localBranchRef(state.baseRef));
        return state;
    };
    if (!chosen)
        return countAgainstLocalBase();
    state.remoteName = chosen->name;

    // Without a known HEAD ref, git is asked for the upstream directly; a HEAD ref outside
    // refs/heads/ leaves it unset.
    if (!headRef) {
        readUpstream(folder, state);
    } else if (onBranch) {
        const auto branch = refs->constFind(*headRef);
        // An unborn branch is not listed, yet its configured upstream may resolve.
        if (branch == refs->cend()) {
            readUpstream(folder, state);
        } else if (!branch->upstream.isEmpty() && branch->track != QLatin1String("gone")) {
            // Tracking text that parseTrack cannot read is asked of git instead.
            if (const auto behindAhead = parseTrack(branch->track)) {
                state.upstreamBranch = branch->upstream;
                state.behind = behindAhead->first;
                state.ahead = behindAhead->second;
            } else {
                readUpstream(folder, state);
            }
        }
    }

    // A symbolic HEAD whose target is missing is left out of the listing: it names no branch
    // here, as defaultBranch() reads it.
    const auto remoteHead = refs->constFind(remoteRefs + QStringLiteral("HEAD"));
    // A target such as "refs/remotes/origin/main" gives "main"; without a listed symbolic HEAD,
    // main and then master under the remote are looked up.
    if (remoteHead != refs->cend() && !remoteHead->symbolicTarget.isEmpty())
        state.defaultBranch = branchFromRemoteHead(remoteHead->symbolicTarget, chosen->name);
    else
        state.defaultBranch = firstListed(*refs, remoteRefs);
    if (!worktree.headSHA)
        return countAgainstLocalBase();

    const QString& head = *worktree.headSHA;
    // One for-each-ref with --count=1 stands in for tracking()'s "branch -r --contains".
    state.headIsRemotelyPreserved = remoteTrackingRefContains(folder, head);
    if (countsUnpushedCommits(state))
        state.unpushedCommitCount = commitsOnNoRemote(folder, head);
    if (!state.defaultBranch)
        return countAgainstLocalBase();
    state.baseRef = chosen->name + QLatin1Char('/') + *state.defaultBranch;
    state.uniqueCommitCount = uniqueCommitCount(folder, remoteBranchRef(chosen->name, *state.defaultBranch));
    // Nothing on HEAD that the base lacks: HEAD is the base or one of its ancestors.
    state.reachableFromDefaultBranch = state.uniqueCommitCount == 0;
    return state;
}

bool GitRemoteTrackingReader::remoteTrackingRefContains(const QString& folder, const QString& commit) const
{
    return query({QStringLiteral("for-each-ref"), QStringLiteral("--count=1"), QStringLiteral("--format=%(refname)"),
                  QStringLiteral("--contains"), commit, QStringLiteral("refs/remotes/")},
                 folder)
        .has_value();
}

// Reads for-each-ref's tracking text into (behind, ahead). Empty means in step: (0, 0). For "ahead
// 3, behind 2", ahead is set to 3, then behind to 2, giving (2, 3). Each word may appear once,
// with ahead only before behind, so "behind 1, ahead 2" or three parts give nothing.
std::optional<std::pair<int, int>> GitRemoteTrackingReader::parseTrack(const QString& track)
{
    int ahead = 0;
    int behind = 0;
    if (track.isEmpty())
        return std::pair{behind, ahead};
    const QStringList parts = track.split(QStringLiteral(", "));
    if (parts.size() > 2)
        return std::nullopt;
    bool seenAhead = false;
    bool seenBehind = false;
    for (const QString& part : parts) {
        const qsizetype space = part.indexOf(QLatin1Char(' '));
        if (space < 0)
            return std::nullopt;
        const QStringView word = QStringView(part).left(space);
        const auto number = parseWholeNumber(part.mid(space + 1));
        // parseWholeNumber accepts a sign, so negatives are refused here.
        if (!number || *number < 0)
            return std::nullopt;
        if (word == QLatin1String("ahead") && !seenAhead && !seenBehind) {
            seenAhead = true;
            ahead = *number;
        } else if (word == QLatin1String("behind") && !seenBehind) {
            seenBehind = true;
            behind = *number;
        } else {
            return std::nullopt;
        }
    }
    return std::pair{behind, ahead};
}

// The remote's HEAD names the default branch when its target ref still exists; otherwise main,
// then master, is looked for under the remote.
std::optional<QString> GitRemoteTrackingReader::defaultBranch(const QString& folder, const QString& remote) const
{
    const auto symbolicHead = symbolicRef(folder, QStringLiteral("refs/remotes/") + remote + QStringLiteral("/HEAD"));
    // A HEAD left naming a branch that is gone (renamed on the server, then pruned here) tells
    // nothing: nothing could be counted against it, and no pull request could be based on it.
    if (symbolicHead
        && succeeds({QStringLiteral("show-ref"), QStringLiteral("--verify"), QStringLiteral("--quiet"), *symbolicHead}, folder))
        return branchFromRemoteHead(*symbolicHead, remote);
    return firstExisting(folder, QStringLiteral("refs/remotes/") + remote + QLatin1Char('/'));
}

std::optional<QString> GitRemoteTrackingReader::symbolicRef(const QString& folder, const QString& ref) const
{
    // The full name: a short one may be "remotes/origin/main" where a local branch "origin/main"
    // makes "origin/main" ambiguous.
    return m_git.optionalName({QStringLiteral("symbolic-ref"), QStringLiteral("--quiet"), ref}, folder, CommandTimeout,
                              m_stop);
}

std::optional<QString> GitRemoteTrackingReader::localBranchRef(const std::optional<QString>& branch)
{
    return branch ? std::optional(QStringLiteral("refs/heads/") + *branch) : std::nullopt;
}

QString GitRemoteTrackingReader::remoteBranchRef(const QString& remote, const QString& branch)
{
    return QStringLiteral("refs/remotes/") + remote + QLatin1Char('/') + branch;
}

std::optional<QString> GitRemoteTrackingReader::localBaseRef(const QString& folder) const
{
    return firstExisting(folder, QStringLiteral("refs/heads/"));
}

// show-ref --verify takes only a full ref name, so "refs/heads/main" matches and a branch merely
// ending in "main" does not.
std::optional<QString> GitRemoteTrackingReader::firstExisting(const QString& folder, const QString& prefix) const
{
    return firstDefaultBranch(prefix, [&](const QString& ref) {
        return succeeds({QStringLiteral("show-ref"), QStringLiteral("--verify"), QStringLiteral("--quiet"), ref}, folder);
    });
}

// Commits on HEAD that base lacks ("base..HEAD"); absent without a base or when the output is no
// whole number.
std::optional<int> GitRemoteTrackingReader::uniqueCommitCount(const QString& folder,
                                                             const std::optional<QString>& base) const
{
    if (!base)
        return std::nullopt;
    const auto output =
        query({QStringLiteral("rev-list"), QStringLiteral("--count"), *base + QStringLiteral("..HEAD")}, folder);
    return output ? parseWholeNumber(*output) : std::nullopt;
}

// Commits reachable from commit but from no remote-tracking ref.
std::optional<int> GitRemoteTrackingReader::commitsOnNoRemote(const QString& folder, const QString& commit) const
{
    const auto output = query({QStringLiteral("rev-list"), QStringLiteral("--count"), commit, QStringLiteral("--not"),
                               QStringLiteral("--remotes")},
                              folder);
    return output ? parseWholeNumber(*output) : std::nullopt;
}

// Nothing to count where an upstream exists or a remote branch holds HEAD.
bool GitRemoteTrackingReader::countsUnpushedCommits(const RemoteTrackingState& state)
{
    return !state.upstreamBranch && !state.headIsRemotelyPreserved;
}

// Splits "rev-list --left-right --count" output on tabs and spaces, keeping the pieces that are
// whole numbers; "2\t5" gives (2, 5). Any count of numbers but two gives nothing.
std::optional<std::pair<int, int>> GitRemoteTrackingReader::parseBehindAhead(const QString& output)
{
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
    // \A and \z anchor the whole text, so leading or trailing spaces or a line end fail; toInt
    // still fails on overflow, so "99999999999" gives nothing.
    static const QRegularExpression wholeNumber(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!wholeNumber.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// For "refs/remotes/origin/main" and "origin": "refs/remotes/" goes, then "origin/", leaving
// "main". sizeof counts the terminating NUL, hence the - 1.
QString GitRemoteTrackingReader::branchFromRemoteHead(const QString& symbolicHead, const QString& remote)
{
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
