// What one archiving call of the Recovery Vault copies: each file it was given, each folder's files.
#pragma once

#include "Models/IgnoredEntry.h"
#include "Shared/Errors/Failure.h"

#include <QList>
#include <QString>

// One thing an archiving call copies, as it is (a link as the link, never followed): a file or
// link it was given, or one found beneath a folder it was given.
struct ArchivedItem {
    IgnoredEntry file;

    // The items of an archiving call from the worktree `worktree`: each file as given, each folder
    // as the files and links beneath it (links never followed), in name order. A folder that cannot
    // be listed fails: its files would be lost. One that is gone, or no longer a folder, is judged
    // as the file it now is.
    // Each file once: one given twice, or beneath a folder given too, is one item (the first), and
    // one beneath a folder given as a file (copied whole, as it is) is left to it. So
    // no copy of the call is named by two entries, and deleting one entry deletes no other's copy.
    static Result<QList<ArchivedItem>> of(const QList<IgnoredEntry>& files, const QString& worktree);

    // Whether `path` names something beneath the worktree by its own text: relative, not empty,
    // and without ".." (which could climb out of the worktree).
    static bool isPlainRelativePath(const QString& path);

private:
    // `items` of the worktree `worktree` without a repeated path or one beneath a folder given as a
    // file, in their order.
    static QList<ArchivedItem> keptOnce(QList<ArchivedItem> items, const QString& worktree);
};
