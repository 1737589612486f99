// Recovery Vault: resolves paths with realpath, keeping a last component that is a link.
#include "Services/RecoveryVault/ResolvedPath.h"

#include "Shared/Foundation/RealPath.h"
#include "Shared/Foundation/StandardizedPath.h"

#include <QFile>


namespace ResolvedPath {

// Gives where an act on `path` would land without following a link in its last component. For
// example, with "/v/a" whose "/v" resolves to "/real/v", the answer is "/real/v/a", even when "a"
// is a link.
std::optional<QString> location(const QString& path)
{
    const QString standardized = StandardizedPath::of(path);
    // A relative path, or the root itself, has no last component to keep, so both give nothing.
    if (!standardized.startsWith(QLatin1Char('/')) || standardized == QLatin1String("/"))
        return std::nullopt;
    const qsizetype separator = standardized.lastIndexOf(QLatin1Char('/'));
    // A separator at index 0 means the parent is the root: "/a" splits into "/" and "a".
    const QString parent = separator == 0 ? QStringLiteral("/") : standardized.left(separator);
    const QString name = standardized.mid(separator + 1);
    const auto resolvedParent = RealPath::of(parent);
    if (!resolvedParent)
        return std::nullopt;
    // Avoids a doubled slash when the parent resolves to the root.
    return *resolvedParent == QLatin1String("/") ? QLatin1Char('/') + name : *resolvedParent + QLatin1Char('/') + name;
}

bool isStrictlyInside(const QString& path, const QString& folder)
{
    // A path that standardizes to the folder itself is excluded, so the folder never counts as
    // inside itself.
    return StandardizedPath::of(path) != StandardizedPath::of(folder) && StandardizedPath::isSameOrDescendant(path, folder);
}

} // namespace ResolvedPath
