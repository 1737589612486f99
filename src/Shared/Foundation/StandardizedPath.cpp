#include "Shared/Foundation/StandardizedPath.h"

#include <QDir>

QString StandardizedPath::of(const QString& path)
{
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(path);
}

bool StandardizedPath::isSameOrDescendant(const QString& path, const QString& ancestor)
{
    const QString child = of(path);
    const QString parent = of(ancestor);
    if (child == parent)
        return true;
    if (parent == QLatin1String("/"))
        return child.startsWith(QLatin1Char('/'));
    return child.startsWith(parent + QLatin1Char('/'));
}

QStringList StandardizedPath::selfAndAncestors(const QString& path)
{
    QStringList folders;
    QString current = of(path);
    while (!current.isEmpty()) {
        folders.append(current);
        const qsizetype slash = current.lastIndexOf(QLatin1Char('/'));
        if (slash < 0 || current == QLatin1String("/"))
            break;
        current = slash == 0 ? QStringLiteral("/") : current.left(slash);
    }
    return folders;
}
