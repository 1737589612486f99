// Build output: checks the path is still the folder discovered, then moves it to the Trash.
#include "Services/BuildOutput/CleanupProviding.h"

#include "Services/FileSystem/TrashMover.h"
#include "Shared/Logging/Log.h"

// The checks run in order and the first that fails decides the error: validation, then an absolute
// path, then no link on the way, then the same folder as discovered.
Result<void> CleanupProviding::checkStillDiscovered(const CleanupCandidate& candidate) const
{
    const QString& path = candidate.path;
    if (!validate(candidate))
        return std::unexpected(Failure(TallowmereError::pathMissing(path)));
    if (!path.startsWith(QLatin1Char('/')))
        return std::unexpected(Failure(TallowmereError::stalePath(path)));
    if (const auto link = FileIdentity::firstSymbolicLink(path)) {
        qCWarning(Log::cleanup) << "Not moving" << path << "to the Trash:" << *link << "is a symbolic link";
        return std::unexpected(Failure(TallowmereError::stalePath(path)));
    }
    // A candidate with no identity never passes, so only candidates made by a discovery can be
    // removed.
    if (!candidate.identity || FileIdentity::of(path) != candidate.identity) {
        qCWarning(Log::cleanup) << "Not moving" << path << "to the Trash: it is not the folder that was discovered";
        return std::unexpected(Failure(TallowmereError::stalePath(path)));
    }
    return {};
}

Result<void> CleanupProviding::moveToTrashIfValid(const CleanupCandidate& candidate) const
{
    if (auto checked = checkStillDiscovered(candidate); !checked)
        return checked;
    // The Trash move happens only after every check passed; its error is passed on unchanged.
    if (const auto trashed = TrashMover::moveToTrash(candidate.path); !trashed)
        return std::unexpected(trashed.error());
    return {};
}
