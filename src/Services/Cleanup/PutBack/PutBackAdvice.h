// Put-back: what the user is told of a worktree not put back, and the command that returns it.
#pragma once

#include "Services/Cleanup/PutBack/WorktreePutBack.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the user is told of a worktree that a cleanup could not put back: why, where it stands,
// and either the one command that returns it or, where no command would (the branch moved on or
// is checked out in another worktree, HEAD was moved by someone else), which commit or folder
// holds the work and how to bring it onto the branch, in words.
//
// A command is advised only where running it in that very state puts the worktree on its branch
// (or detached commit) with the work uncommitted and nothing else changed: HEAD alone is in the
// way, the branch still names the start commit and no other worktree has it.
class PutBackAdvice {
public:
    struct Situation {
        // Where HEAD stands: the full ref it names (absent when detached) and its commit.
        std::optional<QString> headRef;
        std::optional<QString> headCommit;
        // Why the worktree is not back, in words.
        QString reason;
        // Only HEAD is in the way: the command that moves it returns the worktree.
        bool returnable = false;
        // The other worktree where the start branch is checked out.
        std::optional<QString> branchElsewhere;
        // The start branch still exists, wherever it points.
        bool branchExists = true;
        // The recovery branch's commit; absent when it is gone.
        std::optional<QString> recoveryBranchTip;
    };

    static QString standing(const WorktreePutBack::Start& start, const Situation& situation);

    // "its branch <name>", or "commit <short commit>" for a detached start.
    static QString startName(const WorktreePutBack::Start& start);

    // A worktree back on its start whose index someone changed while the run went on: the kept
    // index was not written over it. Names (some of) `changedPaths`, whose entries differ from
    // the kept index, and the ref that keeps its versions.
    static QString indexChangedMeanwhile(const WorktreePutBack::Start& start, const QStringList& changedPaths);
    // As above where git could not list the index: whether someone changed it is not known.
    static QString indexUnread(const WorktreePutBack::Start& start);
    // Where the versions staged before the cleanup are, once the kept index is not written back:
    // the ref that keeps them, named in a sentence.
    static QString keptVersions(const QString& keptVersionsRef);
    // A worktree back on its start whose kept index names `object`, which git no longer has.
    static QString indexNamesMissingObject(const WorktreePutBack::Start& start, const QString& object);

    // The git arguments that move HEAD back to the start without touching files or the index.
    static QStringList returningArguments(const WorktreePutBack::Start& start);
};
