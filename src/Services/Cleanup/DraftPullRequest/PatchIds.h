// Draft pull request: tells commits apart by the change each makes, as `git patch-id` does.
#pragma once

#include "Services/Git/GitCommandRunner.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <stop_token>

// A commit rebased, cherry-picked or amended without touching its content makes the same change
// under a new name; one amended with new content does not, though it keeps its author, its date
// and its message. `git patch-id --stable` names the change itself: the same id is the same change.
//
// The patches come from `git diff-tree` (plumbing: no external diff, no text conversion, no rename
// detection that configuration could switch on), binary files with their content, so two binary
// changes of one file are not taken for the same. Every commit must be here: in a partial clone
// reading a change would fetch what it lacks, so callers do not ask there.
namespace PatchIds {

// The patch id of each of `commits` (full commit names, merges left out by the caller), by
// commit; a commit that changes nothing has none. Fails where git could not tell.
Result<QHash<QString, QString>> of(const GitCommandRunner& git, const QString& folder, const QStringList& commits,
                                   std::stop_token stop = {});

} // namespace PatchIds
