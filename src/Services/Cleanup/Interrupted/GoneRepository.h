// The record of a run whose repository folder was moved or deleted: how that is told, and what its receipt says.
#pragma once

#include "Services/Cleanup/Interrupted/CleanupRunRecord.h"

#include <QString>

namespace GoneRepository {

// The repository folder was moved or deleted: it is missing from a parent folder that is there, on
// the file system the worktree was on (a drive that is away leaves an empty mount point, on
// another).
bool isGone(const CleanupRunRecord& record);

// What the receipt of a run whose repository is gone says: where the work was, and where to look.
// Nothing about the recovery branch can be checked, so all is said of when the run stopped.
QString note(const CleanupRunRecord& record);

} // namespace GoneRepository
