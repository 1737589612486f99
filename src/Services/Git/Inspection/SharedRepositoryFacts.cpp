// Git inspection: picks the members, lists the refs once and counts every HEAD's commits together.
#include "Services/Git/Inspection/SharedRepositoryFacts.h"

#include "Services/Git/Inspection/GitRemoteTrackingReader.h"
#include "Services/Git/Inspection/ReadOnlyGitQueries.h"
#include "Services/Git/Inspection/SharedRepositoryCandidate.h"
#include "Services/Git/WorktreeIdentity.h"
#include "Services/Process/CommandEnvironment.h"
#include "Shared/Foundation/PathBytes.h"

#include <QFileInfo>

#include <algorithm>

#include <chrono>

namespace {

using namespace std::chrono_literals;

constexpr auto QueryTimeout = 20s;
// One walk for every HEAD of the repository.
constexpr auto GraphTimeout = 60s;

const QString LocalBranches = QStringLiteral("refs/heads/");
const QString RemoteTrackingRefs = QStringLiteral("refs/remotes/");

// A `rev-list --parents` walk as each listed commit's parents; absent when a line names no commit.
std::optional<QHash<QString, QStringList>> walkedParents(const QString& output)
{
    QHash<QString, QStringList> parents;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QStringList commits = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (commits.isEmpty())
            return std::nullopt;
        const QString commit = commits.takeFirst();
        parents.insert(commit, commits);
    }
    return parents;
}

// For each head, how many walked commits it reaches through walked commits only: the commits it
// has that the walk's excluded refs lack.
QHash<QString, int> reachedCounts(const QHash<QString, QStringList>& parents, const QSet<QString>& heads)
{
    QHash<QString, int> counts;
    for (const QString& head : heads) {
        QSet<QString> reached;
        QStringList pending;
        if (parents.contains(head))
            pending.append(head);
        while (!pending.isEmpty()) {
            const QString commit = pending.takeLast();
            if (reached.contains(commit))
                continue;
            reached.insert(commit);
            for (const QString& parent : parents.value(commit))
                if (parents.contains(parent) && !reached.contains(parent))
                    pending.append(parent);
        }
        counts.insert(head, static_cast<int>(reached.size()));
    }
    return counts;
}

} // namespace

std::shared_ptr<const SharedRepositoryFacts> SharedRepositoryFacts::ask(const GitCommandRunner& git,
                                                                        const QList<GitWorktreeEntry>& entries,
                                                                        std::stop_token stop)
{
    // Set in the program's own environment, it would name one directory for every worktree.
    if (CommandEnvironment::noninteractive().contains(QStringLiteral("GIT_COMMON_DIR")))
        return nullptr;

    QList<SharedRepositoryCandidate> candidates;
    const auto main = std::ranges::find_if(entries, &GitWorktreeEntry::isMain);
    for (const GitWorktreeEntry& entry : entries) {
        if (entry.isBare || !entry.head || !QFileInfo::exists(entry.path))
            continue;
        // A folder that is not the listed worktree is another repository's, or no worktree at all.
        if (main == entries.end() || WorktreeIdentity::mismatch(entry, main->path))
            continue;
        if (auto candidate = SharedRepositoryCandidate::of(entry))
            candidates.append(std::move(*candidate));
    }
    if (candidates.isEmpty())
        return nullptr;
    const QString& home = candidates.first().entry->path;

    const auto readOnly = ReadOnlyGitQueries::runnerOfRepository(
        git, home,
        [&](const QString& condition) { return SharedRepositoryCandidate::sameInEveryWorktree(condition, candidates); },
        stop);
    if (!readOnly)
        return nullptr;
    std::shared_ptr<SharedRepositoryFacts> facts(new SharedRepositoryFacts(*readOnly));
    if (!facts->listRefs(home, stop))
        return nullptr;

    QSet<QString> heads;
    for (auto& [entry, directories, forms] : candidates) {
        directories.head = *entry->head;
        if (entry->branch) {
            directories.headRef = LocalBranches + *entry->branch;
            const auto branch = facts->m_refs.constFind(directories.headRef);
            // An unborn branch, one moved since the listing, or a branch that is a symbolic ref.
            if (branch == facts->m_refs.cend() || branch->object != directories.head || !branch->symbolicTarget.isEmpty())
                continue;
        } else if (entry->isDetached) {
            directories.headRef = QStringLiteral("HEAD");
        } else {
            continue;
        }
        heads.insert(directories.head);
        facts->m_members.insert(entry->path, std::move(directories));
    }
    if (facts->m_members.isEmpty())
        return nullptr;

    const GitRemoteTrackingReader reader(facts->m_git, stop);
    facts->m_remotes = reader.listedRemotes(home);
    if (!facts->m_remotes.isEmpty()) {
        auto pushSettings = PushRemoteSettings::read(facts->m_git, home, stop);
        if (!pushSettings)
            return nullptr;
        facts->m_pushSettings = std::move(*pushSettings);
    }
    facts->m_localBase = facts->firstListed(LocalBranches);
    if (const GitRemote* chosen = GitRemoteTrackingReader::chooseRemote(facts->m_remotes)) {
        facts->m_chosenRemote = *chosen;
        const QString remoteRefs = RemoteTrackingRefs + chosen->name + QLatin1Char('/');
        // A symbolic HEAD whose target is missing is left out of the listing: it names no branch
        // here (see GitRemoteTrackingReader::defaultBranch).
        const auto remoteHead = facts->m_refs.constFind(remoteRefs + QStringLiteral("HEAD"));
        if (remoteHead != facts->m_refs.cend() && !remoteHead->symbolicTarget.isEmpty())
            facts->m_defaultBranch = GitRemoteTrackingReader::branchFromRemoteHead(remoteHead->symbolicTarget, chosen->name);
        else
            facts->m_defaultBranch = facts->firstListed(remoteRefs);
        facts->m_base = facts->m_defaultBranch ? std::optional(chosen->name + QLatin1Char('/') + *facts->m_defaultBranch)
                                               : facts->m_localBase;
        facts->m_baseRef = facts->m_defaultBranch
                               ? std::optional(GitRemoteTrackingReader::remoteBranchRef(chosen->name, *facts->m_defaultBranch))
                               : GitRemoteTrackingReader::localBranchRef(facts->m_localBase);
        facts->findUnpreserved(home, heads, stop);
    } else {
        facts->m_base = facts->m_localBase;
        facts->m_baseRef = GitRemoteTrackingReader::localBranchRef(facts->m_localBase);
    }
    facts->countUniqueCommits(home, heads, stop);
    // Answers cut short by a stop are not to be trusted.
    if (stop.stop_requested())
        return nullptr;
    return facts;
}

const WorktreeRevParse* SharedRepositoryFacts::member(const QString& path) const
{
    const auto found = m_members.constFind(path);
    return found == m_members.cend() ? nullptr : &*found;
}

bool SharedRepositoryFacts::listRefs(const QString& folder, std::stop_token stop)
{
    const auto listing = m_git.run({QStringLiteral("for-each-ref"),
                                    QStringLiteral("--format=%(refname)%00%(objectname)%00%(symref)%00%(upstream)%00"
                                                   "%(upstream:short)"),
                                    LocalBranches, RemoteTrackingRefs},
                                   folder, QueryTimeout, false, std::move(stop));
    if (!listing || listing->exitCode != 0)
        return false;
    // Names by their exact bytes: "x\xff" and "x\uFFFD" decoded the usual way would become one,
    // and a worktree would get the other branch's upstream.
    for (const QByteArray& line : listing->standardOutput.split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split('\0');
        if (fields.size() != 5)
            return false;
        const QString name = PathBytes::decode(fields[0]);
        const QString object = QString::fromLatin1(fields[1]);
        m_refs.insert(name, Ref{object, PathBytes::decode(fields[2]), PathBytes::decode(fields[3]), PathBytes::decode(fields[4])});
        if (name.startsWith(RemoteTrackingRefs))
            m_remoteTips.insert(object);
    }
    return true;
}

std::optional<QString> SharedRepositoryFacts::firstListed(const QString& prefix) const
{
    return GitRemoteTrackingReader::firstDefaultBranch(prefix, [&](const QString& ref) { return m_refs.contains(ref); });
}

void SharedRepositoryFacts::findUnpreserved(const QString& folder, const QSet<QString>& heads, std::stop_token stop)
{
    // No remote-tracking ref contains anything when there is none; a HEAD that is one's commit
    // needs no walk.
    if (m_remoteTips.isEmpty()) {
        m_unpreserved = heads;
        return;
    }
    QByteArray input;
    for (const QString& head : heads)
        if (!m_remoteTips.contains(head))
            input += head.toLatin1() + '\n';
    if (input.isEmpty()) {
        m_unpreserved = QSet<QString>();
        return;
    }
    for (const QString& tip : m_remoteTips)
        input += '^' + tip.toLatin1() + '\n';
    // Lists every commit reachable from the HEADs and from no remote-tracking ref, with its parents:
    // a HEAD among them is contained in none, and the commits it reaches through them are on no
    // remote.
    const auto walk = m_git.runCheckedWithInput({QStringLiteral("rev-list"), QStringLiteral("--parents"), QStringLiteral("--stdin")},
                                                input, folder, GraphTimeout, std::move(stop));
    if (!walk)
        return;
    const auto parents = walkedParents(walk->outputString());
    if (!parents)
        return;
    m_unpreserved = QSet<QString>();
    for (const QString& head : heads)
        if (parents->contains(head))
            m_unpreserved->insert(head);
    m_unpushedCommits = reachedCounts(*parents, *m_unpreserved);
}

void SharedRepositoryFacts::countUniqueCommits(const QString& folder, const QSet<QString>& heads, std::stop_token stop)
{
    if (!m_baseRef || heads.isEmpty())
        return;
    QByteArray input;
    for (const QString& head : heads)
        input += head.toLatin1() + '\n';
    // The base as a worktree's own `rev-list --count <base>..HEAD` names it, resolved the same way.
    input += '^' + PathBytes::encode(*m_baseRef) + '\n';
    const auto walk = m_git.runCheckedWithInput({QStringLiteral("rev-list"), QStringLiteral("--parents"), QStringLiteral("--stdin")},
                                                input, folder, GraphTimeout, std::move(stop));
    if (!walk)
        return;
    // Every commit some HEAD has and the base lacks, with its parents. The commits a HEAD has and
    // the base lacks are those reached from it through such commits only.
    if (const auto parents = walkedParents(walk->outputString()))
        m_uniqueCommits = reachedCounts(*parents, heads);
}

std::optional<QString> SharedRepositoryFacts::pushRemote(const std::optional<QString>& branch,
                                                         const std::optional<QString>& fallback) const
{
    return m_remotes.isEmpty() ? std::nullopt : m_pushSettings.remoteFor(branch, fallback);
}

RemoteTrackingState SharedRepositoryFacts::tracking(const QString& folder, const Worktree& worktree, const QString& headRef,
                                                    std::stop_token stop) const
{
    const GitRemoteTrackingReader reader(m_git, stop);
    const QString head = worktree.headSHA.value_or(QString());
    RemoteTrackingState state;
    const auto uniqueCommits = [&] {
        if (m_uniqueCommits && m_uniqueCommits->contains(head))
            return std::optional(m_uniqueCommits->value(head));
        return reader.uniqueCommitCount(folder, m_baseRef);
    };
    const auto countAgainstLocalBase = [&] {
        state.baseRef = m_localBase;
        state.uniqueCommitCount = uniqueCommits();
        return state;
    };
    if (!m_chosenRemote)
        return countAgainstLocalBase();
    const GitRemote& chosen = *m_chosenRemote;
    state.remoteName = chosen.name;

    if (headRef.startsWith(LocalBranches)) {
        const Ref& branch = m_refs[headRef];
        if (!branch.upstream.isEmpty()) {
            if (!branch.upstream.startsWith(LocalBranches) && !branch.upstream.startsWith(RemoteTrackingRefs))
                return reader.listedTracking(folder, worktree, headRef);
            // An upstream that is not listed is gone: no upstream, as for the branch's own listing.
            const auto upstream = m_refs.constFind(branch.upstream);
            if (upstream != m_refs.cend()) {
                std::optional<std::pair<int, int>> behindAhead;
                if (upstream->object == branch.object) {
                    behindAhead = std::pair{0, 0};
                } else if (const auto counts = m_git.optionalString(
                               {QStringLiteral("rev-list"), QStringLiteral("--left-right"), QStringLiteral("--count"),
                                upstream->object + QStringLiteral("...") + branch.object},
                               folder, QueryTimeout, stop)) {
                    behindAhead = GitRemoteTrackingReader::parseBehindAhead(*counts);
                }
                if (!behindAhead)
                    return reader.listedTracking(folder, worktree, headRef);
                state.upstreamBranch = branch.upstreamShort;
                state.behind = behindAhead->first;
                state.ahead = behindAhead->second;
            }
        }
    }

    state.defaultBranch = m_defaultBranch;
    if (m_remoteTips.contains(head))
        state.headIsRemotelyPreserved = true;
    else if (m_unpreserved)
        state.headIsRemotelyPreserved = !m_unpreserved->contains(head);
    else
        state.headIsRemotelyPreserved = reader.remoteTrackingRefContains(folder, head);
    if (GitRemoteTrackingReader::countsUnpushedCommits(state))
        state.unpushedCommitCount = m_unpushedCommits && m_unpushedCommits->contains(head)
                                        ? std::optional(m_unpushedCommits->value(head))
                                        : reader.commitsOnNoRemote(folder, head);
    if (!state.defaultBranch)
        return countAgainstLocalBase();
    state.baseRef = m_base;
    state.uniqueCommitCount = uniqueCommits();
    // Nothing on HEAD that the base lacks: HEAD is the base or one of its ancestors.
    state.reachableFromDefaultBranch = state.uniqueCommitCount == 0;
    return state;
}
