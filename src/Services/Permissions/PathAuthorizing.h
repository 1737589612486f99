#pragma once

#include "Services/Permissions/PathAccessToken.h"
#include "Shared/Errors/Failure.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Asked for access to a folder before the program reads it.
class PathAuthorizing {
public:
    virtual ~PathAuthorizing() = default;
    virtual Result<PathAccessToken> beginAccess(const QString& path) = 0;
    // Data that lets a later run regain access to the path, when the platform needs any.
    virtual Result<std::optional<QByteArray>> authorizationData(const QString& path) = 0;
    virtual Result<std::optional<QString>> resolve(const QByteArray& data) = 0;
};
