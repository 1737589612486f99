// Git index: which files lie as git last wrote or compared them, by the size and times the index records.
#pragma once

#include <QString>
#include <QStringList>

// A file git has not been given cause to read since it last wrote or compared it: the index records
// its size, modification time and change time then, and a write changes the times (except within
// the very instant git recorded them, which is why git reads a file recorded in the instant the
// index was written: it cannot tell by the times alone).
namespace UntouchedFiles {

// Of `paths` (relative to the worktree `folder`, as `PathBytes::decode` gives them), the regular
// files whose size, modification time and change time are those the index in `gitDirectory`
// records for their merged entry (git records a size of 0 where it could not vouch for an entry:
// no file of another size matches), in the order of `paths`. Read from the index file without
// starting git: none where it is not a plain index (see GitIndexReader).
QStringList among(const QString& folder, const QString& gitDirectory, const QStringList& paths);

} // namespace UntouchedFiles
