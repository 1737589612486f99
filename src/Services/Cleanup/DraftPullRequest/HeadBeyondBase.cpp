// Draft pull request: asks git whether HEAD's work is in the draft's base already, or the same changes as a pull request held.
#include "Services/Cleanup/DraftPullRequest/HeadBeyondBase.h"

#include "Services/Cleanup/DraftPullRequest/MergedCommits.h"
#include "Services/Cleanup/DraftPullRequest/PatchIds.h"

#include <algorithm>
#include <iterator>
#include <chrono>

namespace {

using namespace std::chrono_literals;

// Passed as the timeout of every git call made here.
constexpr auto QuestionTimeout = 20s;

// A full commit or tree name, as git prints it.
bool isObjectName(const QString& text)
{
    // Tree names have the same form as commit names, so the commit-name check serves both.
    return MergedCommits::isCommitName(text);
}

// The command-scope settings under which a merge runs no program the configuration names: every
// merge driver defined in any of its files, replaced by one that reports a conflict. Absent in a
// partial clone, where reading what it lacks would fetch it. Fails where git cannot tell them, or
// names a driver that could not be named back to it.
Result<std::optional<GitConfigEntries>> mergeSettings(const GitCommandRunner& git, const QString& folder,
                                                      std::stop_token stop)
{
    // One query finds both kinds of key: merge drivers to switch off, and the two keys that mark a
    // partial clone; `--null` keeps names apart and `--name-only` leaves out their values.
    const QStringList arguments{QStringLiteral("config"), QStringLiteral("--null"), QStringLiteral("--name-only"),
                                QStringLiteral("--get-regexp"),
                                QStringLiteral("^(merge\\..+\\.driver|extensions\\.partialclone|remote\\..+\\.promisor)$")};
    auto result = git.run(arguments, folder, QuestionTimeout, false, std::move(stop));
    // Every answer starts with `merge.renormalize` set to false; driver keys are added after it.
    GitConfigEntries settings{{QStringLiteral("merge.renormalize"), QStringLiteral("false")}};
    // git config exits 1 when nothing matches.
    if (result && result->exitCode == 1 && result->standardOutput.isEmpty())
        return settings;
    // Any other outcome is judged by `GitCommandRunner::checked`, whose failure is returned as it
    // is.
    result = GitCommandRunner::checked(arguments, std::move(result));
    if (!result)
        return std::unexpected(result.error());
    for (const QByteArray& name : result->standardOutput.split('\0')) {
        if (name.isEmpty())
            continue;
        // A name outside `merge.` can only be one of the partial-clone keys the pattern matches,
        // so the answer is "no settings", which the callers read as "merge nothing here".
        if (!name.startsWith("merge."))
            return std::optional<GitConfigEntries>();
        const QString key = QString::fromUtf8(name);
        // A name that changes in the UTF-8 round trip could not be set again as the same key, so
        // its driver could not be overridden.
        if (key.toUtf8() != name)
            return std::unexpected(Failure(TallowmereError::commandFailed(
                QStringLiteral("git ") + arguments.join(QLatin1Char(' ')), 0,
                QStringLiteral("The configuration names a merge driver that cannot be switched off."))));
        // With the driver set to false, git runs the `false` program, and git counts a driver's
        // non-zero exit as a conflict.
        const std::pair<QString, QString> switchedOff{key, QStringLiteral("false")};
        // A driver named in several configuration files is switched off once.
        if (!settings.contains(switchedOff))
            settings.append(switchedOff);
    }
    return settings;
}

} // namespace

// Only stores its inputs; each question runs on first use, and its answer, success or failure, is
// kept for the object's life.
HeadBeyondBase::HeadBeyondBase(GitCommandRunner git, QString folder, QString head, std::optional<QString> baseRef,
                               std::stop_token stop, std::optional<RemoteBase> remote)
    : m_git(std::move(git)), m_folder(std::move(folder)), m_head(std::move(head)), m_baseRef(std::move(baseRef)),
      m_stop(std::move(stop)), m_remote(std::move(remote))
{
}

const Result<std::optional<GitConfigEntries>>& HeadBeyondBase::settings()
{
    // Asked once: later calls reuse the first answer, even a failed one.
    if (!m_settings)
        m_settings = mergeSettings(m_git, m_folder, m_stop);
    return *m_settings;
}

const Result<std::optional<QString>>& HeadBeyondBase::base()
{
    if (m_base)
        return *m_base;
    // Cached as "no base" before any early return, so a missing ref or a head that is no full
    // commit name is not asked about again.
    m_base = std::optional<QString>();
    if (!m_baseRef || !isObjectName(m_head))
        return *m_base;
    // The ref as last fetched; an exit other than 0 here leaves no base rather than an error.
    const auto asked = m_git.run({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                                  *m_baseRef + QStringLiteral("^{commit}")},
                                 m_folder, QuestionTimeout, false, m_stop);
    // Only a run that fails outright is cached as an error.
    if (!asked) {
        m_base = std::unexpected(asked.error());
        return *m_base;
    }
    std::optional<QString> tracked;
    if (asked->exitCode == 0 && isObjectName(asked->trimmedOutput()))
        tracked = asked->trimmedOutput();
    // The tracked commit stands unless the remote is asked below.
    m_base = tracked;
    // A partial clone fetches what it lacks whenever it is read: there, the ref as last fetched.
    const auto& merge = settings();
    // Without a way to ask the remote, or where the merge settings failed or mark a partial clone,
    // the tracked ref is the answer.
    if (!m_remote || !merge || !*merge)
        return *m_base;
    // On failure the reason is kept in `m_baseUnread` and the base becomes a failed `git fetch`,
    // so `own` and every answer built on it are untold.
    auto now = m_remote->commit(m_git, m_folder, tracked, m_stop);
    if (now) {
        m_base = std::move(*now);
    } else {
        m_baseUnread = now.error();
        m_base = std::unexpected(Failure(TallowmereError::commandFailed(QStringLiteral("git fetch"), 0, now.error())));
    }
    return *m_base;
}

const Result<QList<RewrittenCommits::Stamp>>& HeadBeyondBase::own()
{
    // HEAD's own commits are those reachable from HEAD and not from the base; a failed base passes
    // its error on, and no base gives an empty list.
    if (!m_own) {
        const auto& from = base();
        if (!from)
            m_own = std::unexpected(from.error());
        else if (!*from)
            m_own = QList<RewrittenCommits::Stamp>();
        else
            m_own = RewrittenCommits::listed(m_git, m_folder, {m_head, QStringLiteral("--not"), **from}, m_stop);
    }
    return *m_own;
}

HeadBeyondBase::Answer HeadBeyondBase::mergedAlready()
{
    if (!m_merged)
        m_merged = asksMerge();
    return *m_merged;
}

// Whether merging HEAD into the base changes nothing: e.g. HEAD's two commits were squashed into
// the base, so the merge of base and HEAD writes exactly the base's tree.
HeadBeyondBase::Answer HeadBeyondBase::asksMerge()
{
    const auto& mine = own();
    if (!mine)
        return Answer::untold;
    // No base, or nothing of HEAD's own beyond it: the draft would propose no commit of it.
    if (mine->isEmpty())
        return Answer::holdsNot;
    // `own` is non-empty only when `base` holds a commit, so both dereferences hold here.
    const QString& from = **base();
    const auto& merge = settings();
    if (!merge)
        return Answer::untold;
    // In a partial clone nothing is merged, so nothing is claimed.
    if (!*merge)
        return Answer::holdsNot;
    const auto tree = m_git.run({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                                 from + QStringLiteral("^{tree}")},
                                m_folder, QuestionTimeout, false, m_stop);
    if (!tree || tree->exitCode != 0 || !isObjectName(tree->trimmedOutput()))
        return Answer::untold;
    // The base first: the merged tree is the base's own where HEAD brings nothing new.
    const auto merged = m_git.withConfigEntries(**merge)
                            .run({QStringLiteral("merge-tree"), QStringLiteral("--write-tree"), QStringLiteral("--no-messages"),
                                  from, m_head},
                                 m_folder, QuestionTimeout, false, m_stop);
    // `merge-tree` exits 1 on a conflict, where HEAD changes what the base has: not held.
    if (!merged || (merged->exitCode != 0 && merged->exitCode != 1))
        return Answer::untold;
    if (merged->exitCode == 1)
        return Answer::holdsNot;
    // With `--write-tree`, the first output line names the merged tree.
    const QString mergedTree = QString::fromUtf8(merged->standardOutput).section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!isObjectName(mergedTree))
        return Answer::untold;
    return mergedTree.compare(tree->trimmedOutput(), Qt::CaseInsensitive) == 0 ? Answer::holds : Answer::holdsNot;
}

HeadBeyondBase::Answer HeadBeyondBase::rewrittenAmong(const QList<RewrittenCommits::Stamp>& listed)
{
    const auto& mine = own();
    if (!mine)
        return Answer::untold;
    if (mine->isEmpty())
        return Answer::holdsNot;
    const auto& merge = settings();
    if (!merge)
        return Answer::untold;
    // Where merging is allowed, patch ids compare content; in a partial clone only names, then
    // stamps, are compared.
    if (*merge)
        return sameChanges(*mine, listed);
    // Exact names give holds; failing that, matching stamps alone give the weaker holdsByStamps.
    if (RewrittenCommits::allAmong(*mine, listed, RewrittenCommits::Match::byName))
        return Answer::holds;
    return RewrittenCommits::allAmong(*mine, listed) ? Answer::holdsByStamps : Answer::holdsNot;
}

HeadBeyondBase::Answer HeadBeyondBase::sameChanges(const QList<RewrittenCommits::Stamp>& mine,
                                                   const QList<RewrittenCommits::Stamp>& listed)
{
    // Told by gh, not by the repository: only commit names are handed to git, and only those here.
    QStringList named;
    // Names are lowercased to meet git's lowercase output and HEAD's own names.
    for (const RewrittenCommits::Stamp& commit : listed)
        if (MergedCommits::isCommitName(commit.name))
            named.append(commit.name.toLower());
    QStringList here;
    if (!named.isEmpty()) {
        // `cat-file --batch-check` prints "<name> <type> <size>" for a present object and "<name>
        // missing" otherwise, so only lines typed commit count as here.
        const auto present = m_git.runCheckedWithInput({QStringLiteral("cat-file"), QStringLiteral("--batch-check")},
                                                       named.join(QLatin1Char('\n')).toUtf8() + '\n', m_folder,
                                                       QuestionTimeout, m_stop);
        if (!present)
            return Answer::untold;
        for (const QByteArray& line : present->standardOutput.split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() >= 2 && fields.at(1) == "commit")
                here.append(QString::fromLatin1(fields.at(0)).toLower());
        }
    }
    QStringList asked = here;
    std::ranges::transform(mine, std::back_inserter(asked), [](const RewrittenCommits::Stamp& commit) { return commit.name.toLower(); });
    // One patch-id pass covers both sides; a commit without an id in the answer is read as one
    // that changes nothing.
    const auto ids = PatchIds::of(m_git, m_folder, asked, m_stop);
    if (!ids)
        return Answer::untold;
    QSet<QString> held;
    for (const QString& commit : here)
        if (const auto id = ids->constFind(commit); id != ids->cend())
            held.insert(*id);
    // Each own commit must be listed by name, change nothing, or share a patch id with a listed
    // commit present here; e.g. own commit A, rebased on the host as A' with the same diff, finds
    // A's id in `held`.
    const bool all = std::ranges::all_of(mine, [&](const RewrittenCommits::Stamp& commit) {
        const QString name = commit.name.toLower();
        const auto id = ids->constFind(name);
        // A commit that changes nothing proposes nothing.
        return named.contains(name) || id == ids->cend() || held.contains(*id);
    });
    return all ? Answer::holds : Answer::holdsNot;
}

HeadBeyondBase::Answer HeadBeyondBase::rewrittenAmong(const QList<PullRequestCommit>& listed)
{
    QList<RewrittenCommits::Stamp> stamps;
    // Commits gh lists become stamps, so both overloads share one comparison.
    std::ranges::transform(listed, std::back_inserter(stamps), RewrittenCommits::of);
    return rewrittenAmong(stamps);
}

// The pull request's commits beyond the base are listed by git from its last commit and compared
// with HEAD's own.
HeadBeyondBase::Answer HeadBeyondBase::rewrittenBeneath(const QString& last)
{
    const auto& mine = own();
    if (!mine)
        return Answer::untold;
    if (mine->isEmpty() || !isObjectName(last))
        return Answer::holdsNot;
    // `base` holds a commit here, because `own` was non-empty.
    const auto held = RewrittenCommits::listed(m_git, m_folder, {last, QStringLiteral("--not"), **base()}, m_stop);
    if (!held)
        return Answer::untold;
    return rewrittenAmong(*held);
}
