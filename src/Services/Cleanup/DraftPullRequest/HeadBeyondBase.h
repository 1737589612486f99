// Draft pull request: what HEAD holds beyond the base a draft is proposed to, as the remote holds it now.
#pragma once

#include "Models/PullRequestCommit.h"
#include "Services/Cleanup/DraftPullRequest/RemoteBase.h"
#include "Services/Cleanup/DraftPullRequest/RewrittenCommits.h"
#include "Services/Git/GitCommandRunner.h"

#include <QList>
#include <QString>

#include <optional>
#include <stop_token>

// The host rewrites a pull request's commits ("Update branch" with a rebase, a maintainer's squash
// before the merge), squash-merges it and deletes its branch: HEAD is then neither among nor
// beneath what the pull request held, and its work is merged all the same. Two questions tell it,
// asked of git only where HEAD has commits (other than merges) beyond the base; each asked once:
// - merging HEAD into the base changes nothing (`git merge-tree --write-tree`, which writes the
//   merged trees as objects nothing refers to): HEAD's work is there already;
// - every commit of HEAD beyond the base makes a change the pull request held (`PatchIds`), or is
//   one of its commits by name, or changes nothing.
// Content decides: a commit amended with new content keeps its author, its date and its subject,
// and is new work all the same. Only where the content cannot be read here, in a partial clone
// (reading it would fetch it), are commits matched by those (RewrittenCommits), and the answer
// says so.
//
// The base is the draft's base branch as the remote of the repository the draft is proposed to
// holds it now (`RemoteBase`), its commits fetched where this repository lacks them; in a partial
// clone, or without a remote to ask, the remote-tracking ref as last fetched. Never a local branch
// (its commits may be nowhere else). Where neither the ref nor the remote's branch is there,
// neither question is asked.
//
// The merge runs no program the repository names: every merge driver that any configuration
// defines is replaced by `false` for it (a driver's conflict is a change), and the merge does not
// renormalize, so no filter runs. Git 2.38 or later.
class HeadBeyondBase {
public:
    enum class Answer {
        holds,
        // Every commit of HEAD's matches one the pull request held by its author, author date and
        // first line alone: their content could not be compared here.
        holdsByStamps,
        holdsNot,
        untold,
    };

    // `baseRef`: "refs/remotes/<remote>/<branch>"; absent: there is no base to ask about.
    // `remote`: where the base is asked for as it is now; absent: the ref alone tells.
    HeadBeyondBase(GitCommandRunner git, QString folder, QString head, std::optional<QString> baseRef,
                   std::stop_token stop = {}, std::optional<RemoteBase> remote = std::nullopt);

    // Merging HEAD into the base changes nothing. Not asked in a partial clone: holdsNot.
    Answer mergedAlready();
    // Every commit of HEAD beyond the base is one of `listed`, or makes the change one of them made.
    Answer rewrittenAmong(const QList<PullRequestCommit>& listed);
    // The same, for the commits of `last` (a commit this repository has) beyond the base.
    Answer rewrittenBeneath(const QString& last);

    // Why the base as the remote holds it now could not be had here, where that left a question
    // untold: a sentence.
    const std::optional<QString>& baseUnread() const { return m_baseUnread; }
    // The remote and branch of the base asked for; absent without a remote to ask.
    const std::optional<RemoteBase>& remote() const { return m_remote; }

private:
    // The command-scope settings of the merge; absent in a partial clone. Fails where git could
    // not tell.
    const Result<std::optional<GitConfigEntries>>& settings();
    // The base's commit; absent where there is none. Fails where git could not tell.
    const Result<std::optional<QString>>& base();
    // HEAD's commits beyond the base, merges left out.
    const Result<QList<RewrittenCommits::Stamp>>& own();
    Answer rewrittenAmong(const QList<RewrittenCommits::Stamp>& listed);
    Answer sameChanges(const QList<RewrittenCommits::Stamp>& mine, const QList<RewrittenCommits::Stamp>& listed);
    Answer asksMerge();

    GitCommandRunner m_git;
    QString m_folder;
    QString m_head;
    std::optional<QString> m_baseRef;
    std::stop_token m_stop;
    std::optional<RemoteBase> m_remote;
    std::optional<Result<std::optional<GitConfigEntries>>> m_settings;
    std::optional<Result<std::optional<QString>>> m_base;
    std::optional<QString> m_baseUnread;
    std::optional<Result<QList<RewrittenCommits::Stamp>>> m_own;
    std::optional<Answer> m_merged;
};
