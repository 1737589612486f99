// Git: climbs to the nearest ".git" or Git directory, remembering every folder passed.
#include "Services/Git/GitPathLocator.h"

#include "Shared/Foundation/PathBytes.h"

#include <QList>

#include <optional>

#include <sys/stat.h>

namespace {

std::optional<mode_t> modeOf(const QString& path, bool followLink)
{
    struct stat status {};
    const QByteArray encoded = PathBytes::encode(path);
    const int result = followLink ? ::stat(encoded.constData(), &status) : ::lstat(encoded.constData(), &status);
    if (result != 0)
        return std::nullopt;
    return status.st_mode;
}

QString child(const QString& folder, const QString& name)
{
    return folder == QLatin1String("/") ? QLatin1Char('/') + name : folder + QLatin1Char('/') + name;
}

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

bool isFolder(const QString& path)
{
    const auto mode = modeOf(path, true);
    return mode && S_ISDIR(*mode);
}

} // namespace

bool GitPathLocator::isGitDirectory(const QString& folder)
{
    if (folder.section(QLatin1Char('/'), -1) == QLatin1String(".git"))
        return true;
    const auto head = modeOf(child(folder, QStringLiteral("HEAD")), true);
    return head && S_ISREG(*head) && isFolder(child(folder, QStringLiteral("objects")))
        && isFolder(child(folder, QStringLiteral("refs")));
}

GitPathLocator::Location GitPathLocator::locate(const QString& path)
{
    QList<QString> visited;
    Location found;
    QString folder = path;
    while (true) {
        if (const auto known = m_known.constFind(folder); known != m_known.cend()) {
            found = *known;
            break;
        }
        visited.append(folder);
        if (isGitDirectory(folder)) {
            found = {Kind::gitDirectory, {}};
            break;
        }
        // A ".git" folder, or the ".git" file of a linked worktree or submodule, marks a work tree's top.
        if (modeOf(child(folder, QStringLiteral(".git")), false)) {
            found = {Kind::workTree, folder};
            break;
        }
        if (folder == QLatin1String("/") || !folder.startsWith(QLatin1Char('/')))
            break;
        folder = parentOf(folder);
    }
    // Every folder passed on the way up has the answer of the folder where the search stopped.
    for (const QString& passed : visited)
        m_known.insert(passed, found);
    return found;
}
