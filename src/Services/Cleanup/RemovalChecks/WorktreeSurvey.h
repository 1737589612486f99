// Removal checks: what lies in a worktree's folder that git's removal would destroy or stop on.
#pragma once

#include "Services/Git/GitCommandRunner.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// What lies beneath a worktree's folder that `git worktree remove` would destroy without a word,
// or stop part-way on. Git deletes everything in the folder, ignored folders and build output
// included, and drops its record of the worktree even when it stops: whatever it deleted by then
// is gone, and the folder left behind is no longer a worktree.
//
// Taken by one walk of the whole tree (links never followed, other devices never entered) and one
// reading of the mount table. It finds:
// - another repository or worktree inside (any entry named ".git" but the folder's own): its
//   commits, changes and files exist nowhere else, and git deletes it with the rest;
// - a file system mounted at or beneath the folder (a bind mount too, which lies on the same
//   device): git deletes the files on it, then fails;
// - a folder whose entries this user may not delete: not readable, writable and searchable by
//   the user, marked immutable or append-only, or sticky with entries of other users; and the
//   folder holding the worktree, which must let the user remove the worktree's folder;
// - a path longer than the system lets one call name (PATH_MAX), which git cannot delete.
// Files marked immutable are not looked for: that would cost a status call per file.
//
// Costs a listing of every folder; meant for the moments before a cleanup, never for a listing.
class WorktreeSurvey {
public:
    // A folder this user could not empty, and why.
    struct Undeletable {
        // Relative to the worktree ("." the worktree's folder itself), or absolute for the folder
        // that holds the worktree.
        QString path;
        QString reason;
    };

    // Mount points at or beneath the folder, relative to it ("." the folder itself), sorted.
    QStringList mountPoints;
    // The folders holding a ".git" of their own, relative to the worktree, in walk order (depth
    // first, names in byte order).
    QStringList repositories;
    // The first folder, in walk order, whose entries this user could not delete.
    std::optional<Undeletable> undeletable;
    // The first path, in walk order, too long for the system to name, relative to the worktree.
    std::optional<QString> tooLong;

    // Walks the worktree whose folder is `worktreePath`, as git names it (the length of every
    // path git forms starts with it).
    static WorktreeSurvey of(const QString& worktreePath);

    // Why the worktree must not be removed now, naming the first offender, or nothing. The folders
    // of `passing` (the worktree's registered submodules, which the preflight refuses on their own,
    // and clones that hold nothing of their own) do not count as repositories inside; `holdings`
    // says what those that were asked hold (NestedRepositoryHoldings), for the refusal to name.
    std::optional<QString> refusal(const QSet<QString>& passing = {},
                                   const QHash<QString, QStringList>& holdings = {}) const;

    // What the survey of the worktree at `worktreePath` decides.
    struct Judgement {
        std::optional<QString> refusal;
        // The repositories inside that hold nothing of their own and go with the worktree,
        // relative to it, in walk order.
        QStringList repositoriesThatGo;
    };
    // The survey, its repositories inside judged (RepositoriesInside): a gitlink of the worktree's
    // index passes, and so does a clone that holds nothing of its own.
    static Judgement judged(const GitCommandRunner& git, const QString& worktreePath);
    static std::optional<QString> removalRefusal(const GitCommandRunner& git, const QString& worktreePath)
    {
        return judged(git, worktreePath).refusal;
    }

    // A relative path as texts name it: whole, or by its two ends when it is too long to read.
    static QString shortened(const QString& relativePath);

    // Texts, as the user reads them.
    static QString mountPointText(const QString& relativePath);
    // Names what the repository holds when `holdings` is not empty.
    static QString repositoryText(const QString& relativePath, qsizetype others, const QStringList& holdings = {});
    static QString undeletableText(const Undeletable& undeletable);
    static QString tooLongText(const QString& relativePath);
};
