// A worktree's Git directories read as git reads them, and include conditions compared across worktrees.
#include "Services/Git/Inspection/SharedRepositoryCandidate.h"

#include "Services/Process/CommandEnvironment.h"
#include "Shared/Foundation/FilePath.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// A file's whole content with trailing line ends removed, as git reads `.git` and `commondir`;
// absent when it cannot be read or its path does not survive as text.
std::optional<QString> readLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reads at most 64 KiB, so a larger file is judged on its first 64 KiB only.
    QByteArray content = file.read(64 * 1024);
    // Strips every trailing "\n" and "\r", so "gitdir: /x\r\n" ends as "gitdir: /x".
    while (content.endsWith('\n') || content.endsWith('\r'))
        content.chop(1);
    const QString text = QString::fromUtf8(content);
    // Bytes that are not valid UTF-8 fail the round trip, and a line end or NUL left inside means
    // the content is more than one line.
    if (text.toUtf8() != content || text.contains(QLatin1Char('\n')) || text.contains(QChar(u'\0')))
        return std::nullopt;
    return text;
}

} // namespace

std::optional<SharedRepositoryCandidate> SharedRepositoryCandidate::of(const GitWorktreeEntry& entry)
{
    const QString dotGit = FilePath::appending(entry.path, QStringLiteral(".git"));
    const QFileInfo info(dotGit);
    // The candidate keeps only the address of `entry`, which is why the caller must keep the entry
    // alive.
    SharedRepositoryCandidate found{.entry = &entry};
    WorktreeRevParse& directories = found.directories;
    // The main worktree's `.git` must be a real directory, not a link to one, and its common
    // directory takes rev-parse's relative form ".git".
    if (entry.isMain) {
        if (!info.isDir() || info.isSymLink())
            return std::nullopt;
        directories.commonDirectory = QStringLiteral(".git");
        directories.gitDirectory = info.canonicalFilePath();
        found.gitDirectoryForms.append(dotGit);
    } else {
        // A linked worktree's `.git` must be a plain file, not a link, holding one "gitdir:
        // <absolute path>" line that names an existing directory.
        if (!info.isFile() || info.isSymLink())
            return std::nullopt;
        const auto line = readLine(dotGit);
        static const QString prefix = QStringLiteral("gitdir: ");
        if (!line || !line->startsWith(prefix))
            return std::nullopt;
        const QString gitDirectory = line->mid(prefix.size());
        if (!gitDirectory.startsWith(QLatin1Char('/')) || !QFileInfo(gitDirectory).isDir())
            return std::nullopt;
        const auto common = readLine(FilePath::appending(gitDirectory, QStringLiteral("commondir")));
        if (!common || common->isEmpty())
            return std::nullopt;
        // git resolves the common directory to its real path.
        const QString joined = common->startsWith(QLatin1Char('/')) ? *common : gitDirectory + QLatin1Char('/') + *common;
        // canonicalFilePath gives an empty string when the path does not exist, which the next
        // check turns into absent.
        directories.commonDirectory = QFileInfo(joined).canonicalFilePath();
        directories.gitDirectory = QFileInfo(gitDirectory).canonicalFilePath();
        if (directories.commonDirectory.isEmpty())
            return std::nullopt;
        found.gitDirectoryForms.append(gitDirectory);
    }
    if (directories.gitDirectory.isEmpty())
        return std::nullopt;
    // Both the named and the resolved form are kept, so an include condition is matched against
    // either, as git does.
    found.gitDirectoryForms.append(directories.gitDirectory);
    // Settings of its own: git reads them in this worktree only.
    const QFileInfo ownSettings(FilePath::appending(directories.gitDirectory, QStringLiteral("config.worktree")));
    // A dangling link still counts as settings of its own, since exists() alone would miss it.
    if (ownSettings.exists() || ownSettings.isSymLink())
        return std::nullopt;
    return found;
}

bool SharedRepositoryCandidate::sameInEveryWorktree(const QString& condition,
                                                    const QList<SharedRepositoryCandidate>& candidates)
{
    if (condition.startsWith(QLatin1String("hasconfig:")))
        return true;
    QString pattern;
    Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
    if (condition.startsWith(QLatin1String("gitdir:"))) {
        // The 7 characters of "gitdir:" are dropped; for "gitdir/i:" the 9 characters are dropped
        // and matching ignores case.
        pattern = condition.mid(7);
    } else if (condition.startsWith(QLatin1String("gitdir/i:"))) {
        pattern = condition.mid(9);
        sensitivity = Qt::CaseInsensitive;
    } else {
        return false;
    }
    if (pattern.startsWith(QLatin1String("~/"))) {
        const QString home = CommandEnvironment::noninteractive().value(QStringLiteral("HOME"));
        if (home.isEmpty())
            return false;
        // mid(1) keeps the slash, so "~/work/" with HOME "/home/u" becomes "/home/u/work/".
        pattern = home + pattern.mid(1);
    }
    static const QRegularExpression wildcard(QStringLiteral("[*?\\[\\\\]"));
    // Wildcards and backslashes are rejected, and so is anything without a leading and trailing
    // slash.
    if (!pattern.startsWith(QLatin1Char('/')) || !pattern.endsWith(QLatin1Char('/')) || pattern.contains(wildcard))
        return false;
    std::optional<bool> matches;
    for (const SharedRepositoryCandidate& candidate : candidates) {
        // The folder itself is left to git.
        if (std::ranges::any_of(candidate.gitDirectoryForms, [&](const QString& form) {
                // With pattern "/r/.git/", a form "/r/.git" equals the chopped pattern, and the
                // answer is left to git.
                return form.compare(pattern.chopped(1), sensitivity) == 0;
            }))
            return false;
        const bool match = std::ranges::any_of(candidate.gitDirectoryForms,
                                               [&](const QString& form) { return form.startsWith(pattern, sensitivity); });
        // The first candidate sets the expected answer, and any disagreement with it means the
        // condition differs between worktrees.
        if (matches && *matches != match)
            return false;
        matches = match;
    }
    // An empty candidate list also gives true.
    return true;
}
