// Git inspection: what a repository's worktrees share, asked of git once for all of them.
#pragma once

#include "Models/GitRemote.h"
#include "Models/GitWorktreeEntry.h"
#include "Models/RemoteTrackingState.h"
#include "Models/Worktree.h"
#include "Services/Git/GitCommandRunner.h"
#include "Services/Git/Inspection/PushRemoteSettings.h"
#include "Services/Git/WorktreeRevParse.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <stop_token>

// What the worktrees of one repository share, asked of git once for all of them: the settings
// (the filter drivers switched off for read-only queries, the remotes, the branches' upstreams
// and where each branch is pushed),
// the branches and remote-tracking refs, and for every listed HEAD whether a remote-tracking
// branch contains it and how many of its commits the base lacks (two `rev-list` runs for all
// HEADs together). Only HEAD, the index and the work tree differ between worktrees, so a
// member's inspection asks git for its status and, when HEAD and its upstream are different
// commits, for the ahead and behind counts; nothing else.
//
// A worktree is a member only where the shared answers are its own: it exists, is the worktree git
// lists at its path (`WorktreeIdentity`), is not bare, has
// a HEAD commit on a listed branch or detached, a Git directory read the way git reads it (a
// `.git` folder in the main worktree, a `gitdir:` file with an absolute path and a `commondir`
// file in a linked one) and no `config.worktree`. There are no members at all when the
// settings cannot be read or include a file on a condition that may come out otherwise in
// another worktree (on a branch, on a Git directory given as anything but a plain folder that
// holds all or none of the worktrees' Git directories), when the refs cannot be listed, or when
// the environment names the common directory. Others are inspected on their own, as
// before. Where a shared answer cannot tell a member's fact (an upstream outside the branches
// and remote-tracking refs, a `rev-list` that fails), that fact is asked in the member's folder
// as a worktree on its own would ask it.
//
// Immutable once asked; usable from any thread.
class SharedRepositoryFacts {
public:
    // Asks in the first worktree that can be a member. Absent when none is, or as above.
    static std::shared_ptr<const SharedRepositoryFacts> ask(const GitCommandRunner& git,
                                                            const QList<GitWorktreeEntry>& entries,
                                                            std::stop_token stop = {});

    // What `WorktreeRevParse::read` in the member's folder would tell; null for a worktree that
    // is not a member. `path` as listed.
    const WorktreeRevParse* member(const QString& path) const;
    // The runner for read-only queries in any member's folder.
    const GitCommandRunner& git() const { return m_git; }
    // The remotes as `GitRemoteTrackingReader::listedRemotes` tells them in any member.
    const QList<GitRemote>& remotes() const { return m_remotes; }
    // As `GitRemoteTrackingReader::listedTracking` tells it in the member's folder; `worktree`
    // carries the shared remotes and the member's HEAD.
    RemoteTrackingState tracking(const QString& folder, const Worktree& worktree, const QString& headRef,
                                 std::stop_token stop = {}) const;
    // As `PushRemoteSettings::remoteFor` tells it in any member.
    std::optional<QString> pushRemote(const std::optional<QString>& branch, const std::optional<QString>& fallback) const;

private:
    struct Ref {
        QString object;
        QString symbolicTarget; // full name of a symbolic ref's target, else empty
        QString upstream;       // full name, empty without one
        QString upstreamShort;
    };

    explicit SharedRepositoryFacts(GitCommandRunner git) : m_git(std::move(git)) {}

    bool listRefs(const QString& folder, std::stop_token stop);
    std::optional<QString> firstListed(const QString& prefix) const;
    void findUnpreserved(const QString& folder, const QSet<QString>& heads, std::stop_token stop);
    void countUniqueCommits(const QString& folder, const QSet<QString>& heads, std::stop_token stop);

    GitCommandRunner m_git;
    QHash<QString, WorktreeRevParse> m_members; // by listed path
    QList<GitRemote> m_remotes;
    PushRemoteSettings m_pushSettings;
    QHash<QString, Ref> m_refs; // branches and remote-tracking refs by full name
    QSet<QString> m_remoteTips;
    std::optional<GitRemote> m_chosenRemote;
    std::optional<QString> m_defaultBranch;
    std::optional<QString> m_localBase;
    // The reference every member's unique commits are counted against, as the state names it
    // ("origin/main") and as git is given it ("refs/remotes/origin/main").
    std::optional<QString> m_base;
    std::optional<QString> m_baseRef;
    // The listed HEADs no remote-tracking ref contains; absent when that was not asked or failed.
    std::optional<QSet<QString>> m_unpreserved;
    // Commits on each of those HEADs that no remote-tracking ref reaches; absent with them.
    std::optional<QHash<QString, int>> m_unpushedCommits;
    // Commits on each listed HEAD that the base lacks; absent when not asked or failed.
    std::optional<QHash<QString, int>> m_uniqueCommits;
};
