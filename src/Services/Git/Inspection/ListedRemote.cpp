// A remote as one `git remote -v` lists it: its name and the URLs the listing shows.
#include "Services/Git/Inspection/ListedRemote.h"

#include <QHash>
#include <QStringList>

// Reads the listing line by line and keeps each remote's entry in a hash while `names` keeps the
// order in which remotes first appear. For example, "origin\t/srv/repo.git (fetch)" has its tab at
// 6, so the name is "origin" and the fetch URL is "/srv/repo.git".
std::optional<QList<ListedRemote>> ListedRemote::parsed(const QString& output)
{
    static const QString fetchSuffix = QStringLiteral(" (fetch)");
    static const QString pushSuffix = QStringLiteral(" (push)");
    QStringList names;
    QHash<QString, ListedRemote> listed;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // A line with no tab (-1), or one that starts with the tab (an empty name), fails the
        // whole listing.
        if (tab <= 0)
            return std::nullopt;
        const QString name = line.left(tab);
        const QString rest = line.mid(tab + 1);
        if (!listed.contains(name)) {
            names.append(name);
            listed[name].name = name;
        }
        ListedRemote& remote = listed[name];
        if (rest.endsWith(fetchSuffix)) {
            // Later "(fetch)" lines for the same remote are skipped.
            if (!remote.fetchURL)
                remote.fetchURL = rest.chopped(fetchSuffix.size()).trimmed();
        } else if (rest.endsWith(pushSuffix)) {
            if (!remote.pushURL)
                remote.pushURL = rest.chopped(pushSuffix.size()).trimmed();
        } else if (rest.trimmed().isEmpty()) {
            remote.withoutURL = true;
        } else {
            // Any other shape, such as a URL with no suffix, fails the whole listing.
            return std::nullopt;
        }
    }
    QList<ListedRemote> remotes;
    for (const QString& name : names)
        remotes.append(listed.value(name));
    return remotes;
}
