// Git inspection: a worktree's remotes and where its HEAD stands against them, from local refs.
#pragma once

#include "Models/GitRemote.h"
#include "Models/RemoteTrackingState.h"
#include "Models/Worktree.h"
#include "Services/Git/GitCommandRunner.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>
#include <utility>

// Reads a worktree's remotes and how its HEAD stands against them, from the local repository
// and its remote-tracking refs as they stand: nothing is fetched, every command runs in the
// worktree's folder with the non-interactive environment and 20 seconds. No failure is
// reported: a command that fails, times out or prints nothing changes only the value it would
// have produced (an absent value, a zero or a false).
class GitRemoteTrackingReader {
public:
    GitRemoteTrackingReader(GitCommandRunner git, std::stop_token stop = {});

    // The repository's remotes in the order git prints them; two commands per remote.
    QList<GitRemote> remotes(const QString& folder) const;
    // Upstream, ahead/behind, default branch, remote preservation, ancestry and unique commits.
    // Reads the record's `remotes` and `headSHA`.
    RemoteTrackingState tracking(const QString& folder, const Worktree& worktree) const;
    // The remote's default branch (bare name): its symbolic HEAD where that names a ref that
    // exists, else "main", else "master" when that remote-tracking branch exists.
    std::optional<QString> defaultBranch(const QString& folder, const QString& remote) const;
    // "main", else "master", when that local branch exists.
    std::optional<QString> localBaseRef(const QString& folder) const;
    // Whether some remote-tracking ref contains `commit`; one `for-each-ref --contains`.
    bool remoteTrackingRefContains(const QString& folder, const QString& commit) const;
    // Commits on HEAD that `base` lacks; nothing runs without a base. `base` is handed to git as
    // it is: a full ref name, so that a local branch "origin/main" is never taken for the
    // remote-tracking one.
    std::optional<int> uniqueCommitCount(const QString& folder, const std::optional<QString>& base) const;
    // Commits on `commit` that no remote-tracking ref reaches; one `rev-list --count`.
    std::optional<int> commitsOnNoRemote(const QString& folder, const QString& commit) const;
    // Whether `state` is one whose unpushed commits are counted: HEAD has no upstream (a branch
    // without one, or a detached HEAD) and no remote-tracking ref holds it.
    static bool countsUnpushedCommits(const RemoteTrackingState& state);

    // The facts of remotes() from one `remote -v`. A remote the listing cannot show the way
    // `remote get-url` answers (one without a URL of its own, which git then takes from its
    // name), or a listing of an unexpected shape, is asked with the separate queries.
    QList<GitRemote> listedRemotes(const QString& folder) const;
    // The facts of tracking() with fewer processes: one `for-each-ref` answers the upstream and
    // its ahead/behind counts, the remote's symbolic HEAD and the "main"/"master" probes; one
    // `for-each-ref --contains` answers remote preservation; HEAD is an ancestor of the remote
    // base exactly when the unique-commit count is 0. `headRef` is HEAD's full name as
    // `rev-parse --symbolic-full-name HEAD` prints it ("HEAD" when detached); without it, and
    // wherever the listing cannot tell (an unborn branch, a failed listing), the separate
    // queries are asked.
    RemoteTrackingState listedTracking(const QString& folder, const Worktree& worktree,
                                       const std::optional<QString>& headRef) const;

    // The remote chosen for the default branch and base: "origin" when present, else the first.
    static const GitRemote* chooseRemote(const QList<GitRemote>& remotes);
    // The output of `rev-list --left-right --count` as (behind, ahead); absent unless exactly
    // two whole numbers remain after splitting at tabs and spaces.
    static std::optional<std::pair<int, int>> parseBehindAhead(const QString& output);
    // A whole decimal number with an optional sign and nothing else; absent when it does not
    // fit an int.
    static std::optional<int> parseWholeNumber(const QString& text);
    // A `for-each-ref` `%(upstream:track,nobracket)` text as (behind, ahead): "" is in step,
    // "ahead 2, behind 1" and either half alone; absent for "gone" and anything else.
    static std::optional<std::pair<int, int>> parseTrack(const QString& track);
    // The bare branch name from the symbolic HEAD of `remote`, full or short
    // ("refs/remotes/origin/main" and "origin/main" give "main"). Only a leading "<remote>/"
    // goes: a branch "o/x" of remote "o" stays "o/x".
    static QString branchFromRemoteHead(const QString& symbolicHead, const QString& remote);
    // "refs/heads/<branch>", and "refs/remotes/<remote>/<branch>": the names a base is counted against.
    static std::optional<QString> localBranchRef(const std::optional<QString>& branch);
    static QString remoteBranchRef(const QString& remote, const QString& branch);
    // The first of "main" and "master" for which `exists(prefix + name)`, the name alone.
    static std::optional<QString> firstDefaultBranch(const QString& prefix,
                                                     const std::function<bool(const QString& ref)>& exists);

private:
    struct ListedRef {
        QString symbolicTarget; // full name of a symbolic ref's target, else empty
        QString upstream;       // short name, empty without one
        QString track;          // "gone", "ahead 1, behind 2", ... empty when in step
    };
    using RefListing = QHash<QString, ListedRef>;

    // The refs among `patterns` that exist, by full name; absent when the listing fails.
    std::optional<RefListing> listRefs(const QString& folder, const QStringList& patterns) const;
    // Sets the upstream and counts as tracking() asks them.
    void readUpstream(const QString& folder, RemoteTrackingState& state) const;
    static std::optional<QString> firstListed(const RefListing& refs, const QString& prefix);
    std::optional<QString> query(const QStringList& arguments, const QString& folder) const;
    // The full name of the ref the symbolic ref `ref` names.
    std::optional<QString> symbolicRef(const QString& folder, const QString& ref) const;
    bool succeeds(const QStringList& arguments, const QString& folder) const;
    // The first of "main" and "master" for which `prefix` + candidate exists.
    std::optional<QString> firstExisting(const QString& folder, const QString& prefix) const;

    GitCommandRunner m_git;
    std::stop_token m_stop;
};
