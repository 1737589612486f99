// Git: finds the pre-push hook as git does: `rev-parse --git-path` follows core.hooksPath.
#include "Services/Git/PrePushHook.h"

#include "Shared/Foundation/FilePath.h"
#include "Shared/Foundation/PathBytes.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

std::optional<QString> PrePushHook::path(const GitCommandRunner& git, const QString& worktree)
{
    const auto located = git.optionalName({QStringLiteral("rev-parse"), QStringLiteral("--git-path"), QStringLiteral("hooks/pre-push")},
                                          worktree, 20s);
    if (!located)
        return std::nullopt;
    // A relative hooks folder is relative to the top of the worktree, where git runs the hook.
    const QString hook = located->startsWith(QLatin1Char('/')) ? *located : FilePath::appending(worktree, *located);
    const QByteArray native = PathBytes::encode(hook);
    struct stat status {};
    if (::stat(native.constData(), &status) != 0 || S_ISDIR(status.st_mode) || ::access(native.constData(), X_OK) != 0)
        return std::nullopt;
    return hook;
}
