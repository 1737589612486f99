#include "Shared/Foundation/LinkText.h"

#include "Shared/Foundation/StandardizedPath.h"

#include <QDir>
#include <QFileInfo>

#include <climits>
#include <unistd.h>

std::optional<QByteArray> LinkText::of(const QByteArray& path)
{
    QByteArray text(PATH_MAX + 1, Qt::Uninitialized);
    const ssize_t length = ::readlink(path.constData(), text.data(), size_t(text.size()));
    if (length < 0 || length >= text.size())
        return std::nullopt;
    text.truncate(length);
    return text;
}

std::optional<QString> LinkText::placeWithin(const QString& folder, const QString& relativePath, const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith(QLatin1Char('/'))) {
        const QString top = StandardizedPath::of(folder);
        if (!top.startsWith(QLatin1Char('/')) || !StandardizedPath::isSameOrDescendant(text, top))
            return std::nullopt;
        const QString place = StandardizedPath::of(text).mid(top.size());
        return place.isEmpty() ? QStringLiteral(".") : (top == QLatin1String("/") ? place : place.mid(1));
    }
    const QString place = QDir::cleanPath(QFileInfo(relativePath).path() + QLatin1Char('/') + text);
    if (place == QLatin1String("..") || place.startsWith(QLatin1String("../")) || place.startsWith(QLatin1Char('/')))
        return std::nullopt;
    return place;
}

QString LinkText::relativeText(const QString& relativePath, const QString& place)
{
    // Under a made-up root, so nothing on this machine is looked at.
    const QString root = QStringLiteral("/");
    const QString text = QDir(QDir::cleanPath(root + QFileInfo(relativePath).path())).relativeFilePath(QDir::cleanPath(root + place));
    return text.isEmpty() ? QStringLiteral(".") : text;
}
