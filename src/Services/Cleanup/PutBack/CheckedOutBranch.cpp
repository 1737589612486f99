// Put-back: reads `git worktree list` and the other worktrees' rebase and bisect files.
#include "Services/Cleanup/PutBack/CheckedOutBranch.h"

#include "Services/Git/GitPorcelainParser.h"
#include "Shared/Foundation/FilePath.h"
#include "Shared/Foundation/PathBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace std::chrono_literals;

namespace {

QString comparable(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

QByteArray firstLineOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readLine().trimmed();
}

// Whether the worktree whose Git folder is `gitFolder` is rebasing or bisecting `branch`: HEAD is
// detached meanwhile, and git takes the branch back when it is done.
bool rebasingOrBisecting(const QString& gitFolder, const QString& branch)
{
    const QByteArray ref = PathBytes::encode(QStringLiteral("refs/heads/") + branch);
    return firstLineOf(FilePath::appending(gitFolder, QStringLiteral("rebase-merge/head-name"))) == ref
        || firstLineOf(FilePath::appending(gitFolder, QStringLiteral("rebase-apply/head-name"))) == ref
        || firstLineOf(FilePath::appending(gitFolder, QStringLiteral("BISECT_START"))) == PathBytes::encode(branch);
}

// The folder of a worktree other than the one whose Git folder is `ownGitFolder` that is rebasing
// or bisecting `branch`. The main worktree's Git folder is the common one; a linked one's names
// its folder in its "gitdir" file.
std::optional<QString> rebasedOrBisectedElsewhere(const QString& commonFolder, const QString& ownGitFolder,
                                                  const std::optional<QString>& mainWorktree, const QString& branch)
{
    const QString self = comparable(ownGitFolder);
    if (mainWorktree && comparable(commonFolder) != self && rebasingOrBisecting(commonFolder, branch))
        return *mainWorktree;
    const QDir linked(FilePath::appending(commonFolder, QStringLiteral("worktrees")));
    for (const QString& name : linked.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString gitFolder = linked.filePath(name);
        if (comparable(gitFolder) == self || !rebasingOrBisecting(gitFolder, branch))
            continue;
        const QString dotGit = PathBytes::decode(firstLineOf(FilePath::appending(gitFolder, QStringLiteral("gitdir"))));
        return dotGit.isEmpty() ? gitFolder : QFileInfo(dotGit).path();
    }
    return std::nullopt;
}

} // namespace

Result<std::optional<QString>> CheckedOutBranch::elsewhere(const GitCommandRunner& git, const QString& worktreePath,
                                                           const QString& branch)
{
    const auto listing = git.runChecked(
        {QStringLiteral("worktree"), QStringLiteral("list"), QStringLiteral("--porcelain"), QStringLiteral("-z")},
        worktreePath, 20s);
    if (!listing)
        return std::unexpected(listing.error());
    const QString self = comparable(worktreePath);
    const QList<GitWorktreeEntry> entries = GitPorcelainParser::parseWorktreeList(listing->standardOutput);
    for (const GitWorktreeEntry& entry : entries) {
        if (entry.branch == branch && comparable(entry.path) != self)
            return entry.path;
    }
    const auto folders = git.runChecked({QStringLiteral("rev-parse"), QStringLiteral("--path-format=absolute"),
                                         QStringLiteral("--git-common-dir"), QStringLiteral("--git-dir")},
                                        worktreePath, 20s);
    if (!folders)
        return std::unexpected(folders.error());
    const QList<QByteArray> lines = folders->standardOutput.split('\n');
    if (lines.size() < 2)
        return std::optional<QString>();
    const std::optional<QString> mainWorktree =
        !entries.isEmpty() && !entries.front().isBare ? std::optional(entries.front().path) : std::nullopt;
    return rebasedOrBisectedElsewhere(PathBytes::decode(lines[0]), PathBytes::decode(lines[1]), mainWorktree, branch);
}
