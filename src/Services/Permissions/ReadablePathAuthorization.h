#pragma once

#include "Services/Permissions/PathAuthorizing.h"

// Plain file-system permissions: a path may be read when it exists and the process may read it.
// Nothing is ever held, so tokens release nothing and no data is needed to regain access.
class ReadablePathAuthorization final : public PathAuthorizing {
public:
    // pathMissing when nothing is there (links followed), permissionDenied when the path or a
    // folder on the way to it may not be read.
    Result<PathAccessToken> beginAccess(const QString& path) override;
    Result<std::optional<QByteArray>> authorizationData(const QString& path) override;
    Result<std::optional<QString>> resolve(const QByteArray& data) override;
};
