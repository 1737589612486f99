#include "Services/Cleanup/CleanupProviding.h"

#include "Services/FileSystem/TrashMover.h"

Result<void> CleanupProviding::moveToTrashIfValid(const CleanupCandidate& candidate) const
{
    if (!validate(candidate))
        return std::unexpected(Failure(TallowmereError::pathMissing(candidate.url)));
    if (const auto trashed = TrashMover::moveToTrash(candidate.url); !trashed)
        return std::unexpected(trashed.error());
    return {};
}
