// Removal checks: what a `git worktree remove` that failed left behind, and where the work is.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What a `git worktree remove` that failed left behind. Git drops its record of the worktree
// (the admin folder) even when it stops part-way through deleting the files: the folder may then
// hold some of the files and no longer be a worktree, so nothing can put it back on its branch and
// no git command run there reaches the worktree any more.
namespace PartialRemoval {

// Where the worktree's work is, as the run left it.
struct WhereTheWorkIs {
    // The worktree's path and its repository's main folder.
    QString worktreePath;
    QString repositoryRoot;
    // The worktree's own branch (absent when detached).
    std::optional<QString> branch;
    // "<remote>/<branch>" of a recovery branch the run pushed, and the commit it verified there.
    std::optional<QString> remoteBranch;
    std::optional<QString> localBranch;
    std::optional<QString> commit;
    qsizetype vaultFiles = 0;
};

// The files beneath a folder, relative to it, counted and the first few named.
struct Leftover {
    qsizetype fileCount = 0;
    // Depth first, names in byte order; at most `namedFiles`, each as `WorktreeSurvey::shortened`
    // gives it.
    QStringList firstFiles;
};
inline constexpr qsizetype namedFiles = 3;
Leftover filesBeneath(const QString& folder);
// "no file remains in it", or "<n> file(s) remain in it: a, b, c and <m> more".
QString remainingText(const Leftover& leftover);

// The run's failure text after `git worktree remove` failed with `gitMessage`, when the worktree's
// folder is no longer the worktree git listed (it is gone, or it lost its record or its ".git"):
// what git did, which files remain, and where the work is. Absent when the folder is still the
// worktree, which git then left as it was.
std::optional<QString> describe(const WhereTheWorkIs& where, const QString& gitMessage);

} // namespace PartialRemoval
