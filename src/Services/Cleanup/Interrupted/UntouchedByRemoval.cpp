// Interrupted runs: looks for the admin folder the worktree's ".git" file names and compares its entries.
#include "Services/Cleanup/Interrupted/UntouchedByRemoval.h"

#include "Services/Cleanup/RemovalChecks/WorktreeEntries.h"
#include "Services/Git/WorktreeIdentity.h"
#include "Shared/Foundation/FilePath.h"
#include "Shared/Foundation/PathBytes.h"

#include <sys/stat.h>

namespace {

bool adminFolderThere(const QString& worktree)
{
    const auto admin = WorktreeIdentity::adminFolderNamedIn(worktree);
    struct stat folder {};
    struct stat head {};
    return admin && ::stat(PathBytes::encode(*admin).constData(), &folder) == 0 && S_ISDIR(folder.st_mode)
        && ::lstat(PathBytes::encode(FilePath::appending(*admin, QStringLiteral("HEAD"))).constData(), &head) == 0;
}

} // namespace

bool UntouchedByRemoval::holds(const CleanupRunRecord& record)
{
    if (!record.entriesBeforeRemoval || !adminFolderThere(record.worktreePath))
        return false;
    return WorktreeEntries::digest(record.worktreePath) == record.entriesBeforeRemoval;
}
