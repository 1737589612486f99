// Git inspection: follows a link's text component by component, within the worktree only.
#include "Services/Git/Inspection/LinkChain.h"

#include "Shared/Foundation/LinkText.h"
#include "Shared/Foundation/PathBytes.h"
#include "Shared/Foundation/RealPath.h"
#include "Shared/Foundation/StandardizedPath.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

// The components of `path`, empty ones left out.
QStringList components(const QString& path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace

LinkChain LinkChain::of(const QString& worktree, const QString& relativePath)
{
    LinkChain chain;
    const QString top = StandardizedPath::of(worktree);
    const QStringList tops{top, RealPath::of(top).value_or(top)};
    const auto textAt = [&top](const QStringList& place) -> std::optional<QString> {
        const auto text = LinkText::of(PathBytes::encode(top + QLatin1Char('/') + place.join(QLatin1Char('/'))));
        return text ? std::optional<QString>(PathBytes::decode(*text)) : std::nullopt;
    };

    // `folder` is where the component next taken from `pending` is looked for, relative to the
    // worktree; a link's text takes the link's place in `pending`.
    QStringList folder = components(relativePath);
    if (folder.isEmpty())
        return chain;
    std::optional<QString> text = textAt(folder);
    if (!text)
        return chain;
    folder.removeLast();
    QStringList pending;
    int followed = 1;
    for (;;) {
        if (text) {
            QStringList from = folder;
            QString rest = *text;
            if (rest.startsWith(QLatin1Char('/'))) {
                const auto inside = std::ranges::find_if(tops, [&rest](const QString& form) {
                    return StandardizedPath::isSameOrDescendant(rest, form);
                });
                if (inside == tops.cend())
                    return chain;
                from.clear();
                rest = StandardizedPath::of(rest).mid(inside->size());
            }
            pending = components(rest) + pending;
            folder = from;
            text.reset();
        }
        if (pending.isEmpty())
            break;
        const QString name = pending.takeFirst();
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            if (folder.isEmpty())
                return chain;
            folder.removeLast();
            continue;
        }
        folder.append(name);
        struct stat status {};
        if (::lstat(PathBytes::encode(top + QLatin1Char('/') + folder.join(QLatin1Char('/'))).constData(), &status) != 0)
            return chain;
        if (S_ISLNK(status.st_mode)) {
            if (++followed > mostLinks)
                return chain;
            const QString link = folder.join(QLatin1Char('/'));
            if (!chain.linksOnTheWay.contains(link))
                chain.linksOnTheWay.append(link);
            text = textAt(folder);
            if (!text)
                return chain;
            folder.removeLast();
            continue;
        }
        if (!S_ISDIR(status.st_mode) && !pending.isEmpty())
            return chain;
    }
    if (!folder.isEmpty())
        chain.end = folder.join(QLatin1Char('/'));
    return chain;
}
