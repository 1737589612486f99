/*
 * Copies the folder with cp -a, then walks the copy and swaps the source's absolute path, as given
 * and as resolved, for the copy's in every file that links worktrees and repositories. Last, it
 * refreshes each existing index in parallel. Symlinks are skipped in the walk, so nothing is
 * rewritten through a link. A failure is recorded but the walk goes on, so every file that could
 * not be rewritten is reported.
 */
#include "Support/GitFolderCopy.h"

#include "Support/GitSandbox.h"

#include <QByteArrayList>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QtConcurrent/QtConcurrentMap>

#include <gtest/gtest.h>

namespace {

// A worktree's ".git" file, or the settings or "gitdir" file of a Git directory (a folder that
// holds a HEAD).
bool holdsLinks(const QFileInfo& file)
{
    if (file.fileName() == QLatin1String(".git"))
        return file.isFile();
    static const QStringList names{QStringLiteral("config"), QStringLiteral("config.worktree"), QStringLiteral("gitdir")};
    // A config or gitdir file counts only beside a HEAD, so a worktree's own file that happens to
    // be named config is left as it is.
    return names.contains(file.fileName()) && QFileInfo::exists(file.dir().filePath(QStringLiteral("HEAD")));
}

bool rewrite(const QString& path, const QByteArrayList& from, const QByteArray& to)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray contents = file.readAll();
    file.close();
    QByteArray rewritten = contents;
    // Each root ends in '/', so "/tmp/a/" is replaced but "/tmp/ab/" is not: "/tmp/a/w/.git"
    // becomes "/tmp/b/w/.git" when copying /tmp/a to /tmp/b.
    for (const QByteArray& old : from)
        rewritten.replace(old, to);
    // An unchanged file is not written again, so it keeps the modification time cp -a gave it.
    if (rewritten == contents)
        return true;
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(rewritten) == rewritten.size();
}

// The Git directory of the working tree `folder`, by its ".git" folder or file.
QString gitDirectoryOf(const QString& folder)
{
    const QFileInfo dotGit(QDir(folder).filePath(QStringLiteral(".git")));
    if (dotGit.isDir())
        return dotGit.filePath();
    QFile file(dotGit.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = file.readAll().trimmed();
    if (!line.startsWith("gitdir: "))
        return {};
    // mid(8) drops "gitdir: "; a relative path is taken against the worktree folder.
    return QDir(folder).absoluteFilePath(QFile::decodeName(line.mid(8)));
}

} // namespace

bool GitFolderCopy::copy(const QString& from, const QString& to)
{
    QProcess copying;
    // The trailing "/." copies the contents, hidden entries included, into `to` itself rather than
    // into a subfolder of it.
    copying.start(QStringLiteral("cp"), {QStringLiteral("-a"), QStringLiteral("--"), from + QStringLiteral("/."), to});
    if (!copying.waitForFinished(120'000) || copying.exitStatus() != QProcess::NormalExit || copying.exitCode() != 0) {
        ADD_FAILURE() << "could not copy " << from.toStdString() << " to " << to.toStdString() << ": "
                      << copying.readAllStandardError().toStdString();
        return false;
    }

    // The paths git wrote: as given, and as the system resolves them.
    QByteArrayList oldRoots{QFile::encodeName(QDir(from).absolutePath()) + '/'};
    // Git may have stored either form, so both are replaced; the resolved one is added only when
    // it differs.
    const QByteArray resolved = QFile::encodeName(QFileInfo(from).canonicalFilePath()) + '/';
    if (resolved != oldRoots.first())
        oldRoots.append(resolved);
    const QByteArray newRoot = QFile::encodeName(QDir(to).absolutePath()) + '/';

    bool copied = true;
    QStringList workingTrees;
    QDirIterator walk(to, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        const QFileInfo entry = walk.fileInfo();
        if (entry.isSymLink())
            continue;
        if (entry.fileName() == QLatin1String(".git"))
            workingTrees.append(entry.path());
        if (holdsLinks(entry) && !rewrite(entry.filePath(), oldRoots, newRoot)) {
            ADD_FAILURE() << "could not rewrite " << entry.filePath().toStdString();
            copied = false;
        }
    }

    // Only an index that is there: a worktree never checked out has none, and keeps none.
    workingTrees.removeIf([](const QString& tree) {
        const QString gitDirectory = gitDirectoryOf(tree);
        return gitDirectory.isEmpty() || !QFileInfo::exists(gitDirectory + QStringLiteral("/index"));
    });
    // update-index --refresh restats each tracked file and stores the copy's inodes and change
    // times, so git reports no changes. --unmerged lets it go past conflicted entries.
    QtConcurrent::blockingMap(workingTrees, [](const QString& tree) {
        GitSandbox::run(tree, {QStringLiteral("update-index"), QStringLiteral("-q"), QStringLiteral("--unmerged"),
                               QStringLiteral("--refresh")});
    });
    return copied;
}
