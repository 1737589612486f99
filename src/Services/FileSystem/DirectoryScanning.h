#pragma once

#include "Models/DirectoryScanResult.h"
#include "Shared/Errors/Failure.h"

#include <QString>

#include <optional>
#include <stop_token>

// How the worktree inspector and the cleanup candidates size folders. Calls block and are safe
// from any thread.
class DirectoryScanning {
public:
    virtual ~DirectoryScanning() = default;

    // The allocated size of `path` and its largest top-level children. With `useCache`, a fresh
    // cached result is returned without walking. Fails with pathMissing, permissionDenied, a
    // file-system error, or a cancellation when `stop` is requested.
    virtual Result<DirectoryScanResult> size(const QString& path, bool useCache, std::stop_token stop = {}) = 0;
    // The cached result for `path` while it is fresh.
    virtual std::optional<DirectoryScanResult> cachedResult(const QString& path) const = 0;
    // Forgets the cached result for `path`; a walk under way still stores its result when it ends.
    virtual void invalidate(const QString& path) = 0;
};
