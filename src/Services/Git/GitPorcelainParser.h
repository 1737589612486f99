// Git: readers of git's machine-readable output: worktree lists, status, submodule status.
#pragma once

#include "Models/GitStatusSummary.h"
#include "Models/GitWorktreeEntry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Pure readers of git's machine-readable output. They run nothing and never fail: what they
// do not recognise they skip.
namespace GitPorcelainParser {

// The NUL-separated fields of `data`, each decoded by `PathBytes::decode`, so a path keeps the
// bytes git reported even when they are not UTF-8.
// Two NULs in a row give an empty field; a trailing NUL adds none; an unterminated tail is a field.
QStringList splitNulTerminated(const QByteArray& data);

// The records of `git worktree list --porcelain -z`, in git's order; the first is the main one.
QList<GitWorktreeEntry> parseWorktreeList(const QByteArray& data);

// The index a status was read against.
enum class StatusIndex {
    // An index file git wrote (or none on a branch with no commit yet).
    written,
    // No index file in a worktree whose HEAD names a commit: git never checked the worktree out,
    // and takes every file of HEAD as a deletion staged in it. Those are no changes of the user's.
    neverWritten,
};

// The counts and paths of `git status --porcelain=v2 -z` (with whichever untracked and ignored
// options the caller chose). Against an index never written, the ordinary records of a deletion
// staged alone (XY "D.") are passed over.
GitStatusSummary parseStatus(const QByteArray& data, StatusIndex index = StatusIndex::written);

// The paths of `git status --porcelain=v2 -z`'s ordinary records of a file (no submodule) that
// differs on disk from an index that equals HEAD (XY ".M"), in git's order.
QStringList changedOnDiskOnly(const QByteArray& data);

// Whether git status's error output warns of a folder it could not open ("could not open directory",
// for a path too long to name or a folder it may not read). Git still exits 0 and reports the
// rest, so the status is incomplete: the folders left out may hold changes.
bool statusWarnsOfUnreadFolders(const QString& standardError);

// Whether a `git status --porcelain=v2 -z` output has a record of a submodule (one whose
// submodule field begins with "S") or a change to ".gitmodules" (its path, or the path a
// rename or copy started from).
bool statusMentionsSubmodules(const QByteArray& data);

// Whether `git submodule status --recursive` shows a submodule away from its recorded commit
// ("+") or in conflict ("U").
bool submodulesNeedReview(const QString& output);

// "refs/heads/x" and "refs/remotes/x" become "x"; any other name is returned unchanged.
QString shortBranchName(const QString& name);

} // namespace GitPorcelainParser
