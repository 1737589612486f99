// Draft pull request: what HEAD holds beyond the base a draft is proposed to, as this repository last saw it.
#pragma once

#include "Models/PullRequestCommit.h"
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
// - every commit of HEAD beyond the base is one the pull request held, or one of those rewritten
//   (RewrittenCommits).
// The base is the remote-tracking ref of the draft's base branch in the remote of the repository
// the draft is proposed to: what that repository held when it was last fetched, never a local
// branch (its commits may be nowhere else). Nothing is fetched for it: a ref fetched before the
// merge shows HEAD's work as not there, and the draft opens as it did before; where the ref is
// missing, neither question is asked.
//
// The merge runs no program the repository names: every merge driver that any configuration
// defines is replaced by `false` for it (a driver's conflict is a change), and the merge does not
// renormalize, so no filter runs. In a partial clone it could fetch what it lacks, so it is not
// asked there. Git 2.38 or later.
class HeadBeyondBase {
public:
    enum class Answer { holds, holdsNot, untold };

    // `baseRef`: "refs/remotes/<remote>/<branch>"; absent: there is no base to ask about.
    HeadBeyondBase(GitCommandRunner git, QString folder, QString head, std::optional<QString> baseRef,
                   std::stop_token stop = {});

    // Merging HEAD into the base changes nothing.
    Answer mergedAlready();
    // Every commit of HEAD beyond the base is one of `listed`, or one of them rewritten.
    Answer rewrittenAmong(const QList<PullRequestCommit>& listed);
    // The same, for the commits of `last` (a commit this repository has) beyond the base.
    Answer rewrittenBeneath(const QString& last);

private:
    // The base's commit; absent where the ref is missing. Fails where git could not tell.
    const Result<std::optional<QString>>& base();
    // HEAD's commits beyond the base, merges left out.
    const Result<QList<RewrittenCommits::Stamp>>& own();
    Answer rewrittenAmong(const QList<RewrittenCommits::Stamp>& listed);
    Answer asksMerge();

    GitCommandRunner m_git;
    QString m_folder;
    QString m_head;
    std::optional<QString> m_baseRef;
    std::stop_token m_stop;
    std::optional<Result<std::optional<QString>>> m_base;
    std::optional<Result<QList<RewrittenCommits::Stamp>>> m_own;
    std::optional<Answer> m_merged;
};
