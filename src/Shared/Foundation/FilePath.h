#pragma once

#include <QString>

namespace FilePath {

// `base` with `relative` appended after exactly one separator; nothing is standardized, so a
// name from the file system or from git keeps its exact spelling.
inline QString appending(const QString& base, const QString& relative)
{
    if (base.endsWith(QLatin1Char('/')))
        return base + relative;
    return base + QLatin1Char('/') + relative;
}

} // namespace FilePath
