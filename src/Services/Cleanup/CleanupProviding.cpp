/*
 * Moves a cleanup candidate to the Trash only after this provider's `validate` accepts it; a
 * refused candidate is reported as a missing path.
 */
#include "Services/Cleanup/CleanupProviding.h"

#include "Services/FileSystem/TrashMover.h"

Result<void> CleanupProviding::moveToTrashIfValid(const CleanupCandidate& candidate) const
{
    if (!validate(candidate))
        return std::unexpected(Failure(TallowmereError::pathMissing(candidate.path)));
    if (const auto trashed = TrashMover::moveToTrash(candidate.path); !trashed)
        return std::unexpected(trashed.error());
    return {};
}
