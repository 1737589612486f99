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

// Follows `pending` from the absolute, resolved folder `from` outside the worktree as the system
// follows it (links out there too, each counted in `followed`) until it reaches the worktree's
// resolved folder `top` again: the components left then, absent when it never does or meets
// nothing, a file that is not the last, or a circle.
std::optional<QStringList> backInside(const QString& from, QStringList pending, const QString& top, int& followed)
{
    const QStringList inside = components(top);
    QStringList at = components(from);
    const auto path = [&at] { return QLatin1Char('/') + at.join(QLatin1Char('/')); };
    while (at != inside) {
        if (pending.isEmpty())
            return std::nullopt;
        const QString name = pending.takeFirst();
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            // The root's ".." is the root.
            if (!at.isEmpty())
                at.removeLast();
            continue;
        }
        at.append(name);
        struct stat status {};
        if (::lstat(PathBytes::encode(path()).constData(), &status) != 0)
            return std::nullopt;
        if (S_ISLNK(status.st_mode)) {
            if (++followed > LinkChain::mostLinks)
                return std::nullopt;
            const auto text = LinkText::of(PathBytes::encode(path()));
            if (!text || text->isEmpty())
                return std::nullopt;
            const QString rest = PathBytes::decode(*text);
            at.removeLast();
            if (rest.startsWith(QLatin1Char('/')))
                at.clear();
            pending = components(rest) + pending;
            continue;
        }
        if (!S_ISDIR(status.st_mode) && !pending.isEmpty())
            return std::nullopt;
    }
    return pending;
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
                from.clear();
                if (inside == tops.cend()) {
                    // It may reach the worktree again by another way, through a link out there.
                    const auto back = backInside(QStringLiteral("/"), components(rest) + pending, tops.back(), followed);
                    if (!back)
                        return chain;
                    pending = *back;
                    rest.clear();
                } else {
                    rest = StandardizedPath::of(rest).mid(inside->size());
                }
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
            if (folder.isEmpty()) {
                // Out of the worktree, where a text may name it again ("../wt/config/dev.env").
                const QString& real = tops.back();
                const auto back = backInside(real.left(std::max<qsizetype>(real.lastIndexOf(QLatin1Char('/')), 1)),
                                             pending, real, followed);
                if (!back)
                    return chain;
                pending = *back;
                continue;
            }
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
