// What a cleanup says became of a worktree it put back, with the files compared to how it found them.
#pragma once

#include "Services/Cleanup/PutBack/WorktreeFileStates.h"
#include "Services/Git/GitCommandRunner.h"

#include <QString>

#include <functional>
#include <optional>

// "Left as it was" holds only while the worktree's files compare equal to how the run found them: a
// hook may rewrite files and then fail, and a put-back returns HEAD and the index, not files. Said
// alike by a run that stops and by the next start finishing a run cut short.
namespace PutBackNote {

// Added to the summary of a run that stopped and put the worktree back as it was.
inline const QString leftAsItWasText = QStringLiteral("The worktree was left as it was.");
// Added to the summary of a run whose put-back a later start finishes.
inline const QString finishedAtNextStartText = QStringLiteral(
    "Tallowmere finishes putting the worktree back, what was staged before the cleanup included, at its next start.");

// How a note names where the worktree went back to: "its branch <branch>", or, detached,
// "commit <the first 12 digits of the commit>".
QString startName(const std::optional<QString>& branch, const std::optional<QString>& headCommit);

// How a note that could not compare every file ends: as `Sentences::ended` ends a sentence, or
// with a full stop whatever the last folder's name.
enum class LastStop { asSentence, fullStop };

// Whether a file (by its path in the worktree) changed after the program stopped, for a start that
// finishes a run cut short and knows; empty where nothing tells.
using ChangedAfterStop = std::function<bool(const QString& path)>;

// The worktree at `worktreePath`, back on `startName`, compared with `filesAtStart`: where it
// stands (`standing`, from a put-back that did not bring it back whole) followed by the files
// that changed; else `leftAsItWasText` when they compare equal; else back on its start with
// the files that changed, or with the files that could not be compared. The files that changed
// are named as changed while the cleanup ran, those `afterStop` tells apart as changed after.
QString of(const GitCommandRunner& git, const QString& worktreePath, const std::optional<WorktreeFileStates>& filesAtStart,
           const QString& startName, const std::optional<QString>& standing, LastStop lastStop,
           const ChangedAfterStop& afterStop = {});

} // namespace PutBackNote
