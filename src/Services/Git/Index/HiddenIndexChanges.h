// Git index: edits git status hides behind skip-worktree and assume-unchanged marks.
#pragma once

#include "Services/Git/Index/WorktreeIndexEntries.h"

#include <QString>
#include <QStringList>

// Changes that `git status` does not show: a tracked file marked skip-worktree or
// assume-unchanged (the usual way to keep a local settings tweak out of commits) is never
// compared with the index, so its edit is in no status, no commit the cleanup makes, and is lost
// with the worktree.
namespace HiddenIndexChanges {

// The paths (relative to `folder`, as `PathBytes::decode` gives them) of the marked entries whose
// file differs from the index. A file that is not in the folder is no change (a sparse checkout
// leaves such entries out). The index's recorded size and time settle most files; the others are
// hashed as git stores them (no filter applied, so a file that a filter would have cleaned back to
// the same content counts as changed), up to a bound of bytes per call: a file past it counts as
// changed. Files that cannot be read count as changed.
QStringList find(const QString& folder, const WorktreeIndexEntries& entries);

// "Git status does not show the changes to these files, which the index marks skip-worktree or
// assume-unchanged: a, b, c and 2 more." (the first three paths and a count of the rest).
QString described(const QStringList& paths);

} // namespace HiddenIndexChanges
