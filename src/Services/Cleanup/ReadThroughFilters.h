// Cleanup: reviewed files judged as the run's own `git add` reads them.
#pragma once

#include "Models/GitStatusSummary.h"
#include "Services/Git/GitCommandRunner.h"
#include "Shared/Errors/Failure.h"

#include <QString>
#include <QStringList>

// The inspection and the run's checks read the worktree with the repository's own filter drivers
// off (they start no program its configuration names). A file under such a driver (a secret stored
// encrypted, a large file stored as a pointer) lies on disk other than the repository stores it;
// where its time stamp is no older than the index (written in the same second, as `git worktree
// add` leaves its files, or by a clock that stands ahead) or it was touched since, git reads it to
// tell whether it changed, and without the driver it always differs. The cleanup's `git add` reads
// it through the driver and may store nothing new. So the review and the plan, and the run's
// checks after its `git add`, ask about such files once more as `git add` reads them: with the
// drivers on, in the cleanup the user asked for.
namespace ReadThroughFilters {

// Of `paths` (relative to `worktree`, files that the status without drivers showed as changed on
// disk only), those git, reading them through the repository's drivers, still finds changed from
// the index or the index from HEAD. `git` is the runner of the run's own `git add`. Fails with
// git's error.
Result<QStringList> stillChanged(const GitCommandRunner& git, const QString& worktree, const QStringList& paths);

// `status`, read by an inspection of `worktree` (drivers off), as the cleanup's own `git add`
// reads it: the files git status could not compare without a driver of the repository's own, or
// found changed on disk only under one (`GitStatusSummary::uncomparedPaths`,
// `changedUnderOwnFilterPaths`), are asked about once through the drivers (`stillChanged`). Those
// unchanged leave the changed files, those not compared that changed join them, and both lists are
// left empty. Asks nothing where both are empty. `git` is the runner of the cleanup's `git add`.
// Fails with git's error.
Result<GitStatusSummary> asGitAddReads(const GitCommandRunner& git, const QString& worktree, GitStatusSummary status);

// "Git could not read the files under the repository's own filter as the cleanup's git add reads
// them, so nothing was changed. <what failed>"
QString unreadText(const Failure& failure);

} // namespace ReadThroughFilters
