// Removal checks: writes the user's excludes and each vaulted path, escaped, to a temporary file.
#include "Services/Cleanup/RemovalChecks/RemovalExcludes.h"

#include "Shared/Foundation/PathBytes.h"

#include <QDir>
#include <QFile>

using namespace std::chrono_literals;

namespace {

constexpr Seconds queryTimeout = 20s;

// The excludes file git reads for this worktree now: the one `core.excludesFile` names (in any
// scope), else git's default in the user's configuration folder.
QString userExcludesFile(const GitCommandRunner& git, const QString& worktreePath)
{
    if (const auto named = git.optionalName({QStringLiteral("config"), QStringLiteral("--path"), QStringLiteral("--get"),
                                             QStringLiteral("core.excludesFile")},
                                            worktreePath, queryTimeout))
        return *named;
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configHome.isEmpty())
        return configHome + QStringLiteral("/git/ignore");
    return qEnvironmentVariable("HOME") + QStringLiteral("/.config/git/ignore");
}

} // namespace

QByteArray RemovalExcludes::pattern(const QString& relativePath)
{
    QByteArray escaped("/");
    for (const char byte : PathBytes::encode(relativePath)) {
        if (QByteArray("\\*?[]! #").contains(byte))
            escaped += '\\';
        escaped += byte;
    }
    return escaped;
}

Result<RemovalExcludes> RemovalExcludes::write(const GitCommandRunner& git, const QString& worktreePath,
                                               const QStringList& relativePaths)
{
    QByteArray contents;
    // A file that cannot be read leaves its patterns out: more files then count as untracked, and
    // git refuses the removal.
    QFile own(userExcludesFile(git, worktreePath));
    if (own.open(QIODevice::ReadOnly))
        contents = own.readAll() + '\n';
    for (const QString& path : relativePaths) {
        if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
            continue;
        contents += pattern(path) + '\n';
    }

    RemovalExcludes excludes;
    excludes.m_file = std::make_shared<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/tallowmere-excludes-XXXXXX"));
    if (!excludes.m_file->open() || excludes.m_file->write(contents) != contents.size() || !excludes.m_file->flush())
        return std::unexpected(Failure(TallowmereError::worktreeRemovalFailed(
            worktreePath, QStringLiteral("The list of untracked files kept in the Recovery Vault could not be written: ")
                              + excludes.m_file->errorString())));
    return excludes;
}

QStringList RemovalExcludes::gitOptions() const
{
    return {QStringLiteral("-c"), QStringLiteral("core.excludesFile=") + m_file->fileName()};
}
