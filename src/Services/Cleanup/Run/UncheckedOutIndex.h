// Cleanup run: the index of a worktree git never checked out, written so that git sees no deletions.
#pragma once

#include "Services/Cleanup/PutBack/IndexSnapshot.h"
#include "Services/Git/GitCommandRunner.h"
#include "Shared/Errors/Failure.h"

#include <QString>

#include <functional>
#include <optional>

// A worktree added without a checkout has no index file until something checks it out, and git
// takes every file of HEAD as a deletion staged there: a commit made in it would delete the whole
// project, and `git worktree remove` refuses it as modified. So before it stages or removes
// anything, a run gives such a worktree the index a checkout of nothing would leave: HEAD's
// entries, each whose file is not in the folder marked skip-worktree, as a sparse checkout marks
// the files it leaves out. No file of the folder is touched; what the user put there shows as a
// change to HEAD's file of that name or as untracked, and nothing shows as deleted.
class UncheckedOutIndex {
public:
    // Writes that index where the worktree has no index file and HEAD names a commit; answers the
    // index written, or nothing where there was one already (or no commit to take it from). A
    // write that fails part-way removes what it wrote; where git cannot say whether HEAD names a
    // commit, nothing is written and the call fails. `beforeWriting` runs just before git starts
    // writing it.
    static Result<std::optional<UncheckedOutIndex>> writeWhereMissing(const GitCommandRunner& git, const QString& worktree,
                                                                      const std::function<void()>& beforeWriting = {});

    // The digest of the index as written (`IndexAsLeft::digest`).
    const QString& digest() const { return m_digest; }

    // Removes the index written, while it still holds the entries written: the worktree is again
    // as git left it.
    void remove(const GitCommandRunner& git) const;

private:
    UncheckedOutIndex(QString worktree, IndexSnapshot absent, QString digest);
    // HEAD's entries, those whose file is not in the folder marked skip-worktree.
    Result<void> markHead(const GitCommandRunner& git) const;

    QString m_worktree;
    IndexSnapshot m_absent;
    QString m_digest;
};
