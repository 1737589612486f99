// Removal checks: reviewed files judged as the run's own `git add` read them.
#pragma once

#include "Services/Git/GitCommandRunner.h"
#include "Shared/Errors/Failure.h"

#include <QString>
#include <QStringList>

// The run's checks read the worktree with the repository's own filter drivers off (they start no
// program its configuration names). A file under such a driver (a secret stored encrypted, a large
// file stored as a pointer) lies on disk other than the repository stores it; where its time stamp
// is no older than the index (written in the same second, or by a clock that stands ahead), git
// reads it to tell whether it changed, and without the driver it always differs. The run's `git
// add` read it through the driver and stored nothing new. So the files the run just staged are
// asked about once more as `git add` read them: with the drivers on.
namespace ReadThroughFilters {

// Of `paths` (relative to `worktree`, files that the status without drivers showed as changed on
// disk only), those git, reading them through the repository's drivers, still finds changed from
// the index or the index from HEAD. `git` is the runner of the run's own `git add`. Fails with
// git's error.
Result<QStringList> stillChanged(const GitCommandRunner& git, const QString& worktree, const QStringList& paths);

} // namespace ReadThroughFilters
