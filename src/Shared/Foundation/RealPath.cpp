// Foundation: resolves a path with realpath, naming it by its bytes.
#include "Shared/Foundation/RealPath.h"

#include "Shared/Foundation/PathBytes.h"

#include <cstdlib>
#include <memory>

std::optional<QString> RealPath::of(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(PathBytes::encode(path).constData(), nullptr),
                                                               &std::free);
    if (!resolved)
        return std::nullopt;
    return PathBytes::decode(QByteArrayView(resolved.get()));
}
