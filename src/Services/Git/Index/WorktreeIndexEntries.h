// Git index: the marked entries and gitlinks of a worktree's index, which git status passes over.
#pragma once

#include "Services/Git/GitCommandRunner.h"
#include "Services/Git/Index/GitIndexReader.h"
#include "Shared/Errors/Failure.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

// The entries of a worktree's index that `git status` passes over: those marked assume-unchanged
// or skip-worktree, whose files it does not compare (a local edit there shows nowhere), and the
// gitlinks, whose folders hold repositories with configurations of their own.
struct WorktreeIndexEntries {
    // Marked entries other than gitlinks, in the index's order.
    QList<GitIndexReader::Entry> flagged;
    // The gitlinks' paths relative to the worktree, as `PathBytes::decode` gives them.
    QStringList gitlinks;
    // Whether the sizes and times of `flagged` are the index's own (read from the file), and the
    // index file's modification time, which tells an entry git recorded in the very instant its
    // file may still have changed. `git ls-files` prints neither.
    bool hasRecordedTimes = false;
    qint64 indexModifiedSeconds = 0;
    qint64 indexModifiedNanoseconds = 0;
    // The Git directory holds no index file at all: git never wrote one there (a worktree added
    // without a checkout, which nothing has checked out since). Known only where the file itself
    // was looked for.
    bool noIndexFile = false;

    // Read from the index file in `gitDirectory` (absent: the Git directory the ".git" in
    // `folder` names) without starting git. Where that file is not a plain index this reader takes
    // (a split or sparse index, another object format) or the Git directory cannot be found,
    // `git ls-files` is asked in `folder` through `git` (it reads the index alone and starts no
    // filter). A missing index file is an empty index, as git takes it. `folder` is a worktree's
    // top folder.
    static Result<WorktreeIndexEntries> read(const GitCommandRunner& git, const QString& folder,
                                             const std::optional<QString>& gitDirectory, std::stop_token stop = {});
};
