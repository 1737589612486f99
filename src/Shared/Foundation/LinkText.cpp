#include "Shared/Foundation/LinkText.h"

#include "Shared/Foundation/RealPath.h"
#include "Shared/Foundation/StandardizedPath.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <climits>
#include <unistd.h>

namespace {

// The absolute `path` with "." and ".." taken component by component, as the system climbs: ".."
// at the root stays at the root.
QString climbed(const QString& path)
{
    QStringList kept;
    for (const QString& name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept.append(name);
    }
    return QLatin1Char('/') + kept.join(QLatin1Char('/'));
}

// The absolute, standardized `path` with the links of its nearest existing ancestor (itself, when
// it exists) resolved; as it is when none resolves.
QString resolved(const QString& path)
{
    for (const QString& ancestor : StandardizedPath::selfAndAncestors(path)) {
        const std::optional<QString> real = RealPath::of(ancestor);
        if (!real)
            continue;
        const QString rest = path.mid(ancestor == QLatin1String("/") ? 1 : ancestor.size() + 1);
        if (rest.isEmpty())
            return *real;
        return *real == QLatin1String("/") ? QLatin1Char('/') + rest : *real + QLatin1Char('/') + rest;
    }
    return path;
}

// `path` relative to `top` when it is `top` or lies beneath it ("." for `top`); both absolute and
// standardized.
std::optional<QString> placeIn(const QString& top, const QString& path)
{
    if (!StandardizedPath::isSameOrDescendant(path, top))
        return std::nullopt;
    const QString place = path.mid(top.size());
    return place.isEmpty() ? QStringLiteral(".") : (top == QLatin1String("/") ? place : place.mid(1));
}

} // namespace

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
    const QString top = StandardizedPath::of(folder);
    if (!top.startsWith(QLatin1Char('/'))) {
        if (text.startsWith(QLatin1Char('/')))
            return std::nullopt;
        const QString place = QDir::cleanPath(QFileInfo(relativePath).path() + QLatin1Char('/') + text);
        if (place == QLatin1String("..") || place.startsWith(QLatin1String("../")) || place.startsWith(QLatin1Char('/')))
            return std::nullopt;
        return place;
    }
    const QString real = climbed(resolved(top));
    const QString leadsTo = text.startsWith(QLatin1Char('/'))
                                ? climbed(text)
                                : climbed(real + QLatin1Char('/') + QFileInfo(relativePath).path() + QLatin1Char('/') + text);
    if (const std::optional<QString> place = placeIn(top, leadsTo))
        return place;
    return placeIn(real, leadsTo);
}

bool LinkText::reachesWithoutLeaving(const QString& relativePath, const QString& text, const QString& place)
{
    // A text that leaves keeps a leading ".." once cleaned, so it never equals a place within.
    return !text.startsWith(QLatin1Char('/'))
        && QDir::cleanPath(QFileInfo(relativePath).path() + QLatin1Char('/') + text) == QDir::cleanPath(place);
}

QString LinkText::relativeText(const QString& relativePath, const QString& place)
{
    // Under a made-up root, so nothing on this machine is looked at.
    const QString root = QStringLiteral("/");
    const QString text = QDir(QDir::cleanPath(root + QFileInfo(relativePath).path())).relativeFilePath(QDir::cleanPath(root + place));
    return text.isEmpty() ? QStringLiteral(".") : text;
}
