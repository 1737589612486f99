// Git inspection: compares `git rev-parse --show-toplevel` with the folder, links followed.
#include "Services/Git/Inspection/ConfiguredWorkTree.h"

#include "Shared/Foundation/PathBytes.h"

#include <chrono>

#include <sys/stat.h>

namespace {

// Whether both paths lead to one folder, links followed.
bool sameFolder(const QString& one, const QString& other)
{
    // Same device and inode, so two spellings of one folder through links match; if either stat
    // fails, the folders count as different.
    struct stat first {};
    struct stat second {};
    return ::stat(PathBytes::encode(one).constData(), &first) == 0
        && ::stat(PathBytes::encode(other).constData(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

const QString prefix = QStringLiteral("This folder is not the worktree Git lists here: ");

} // namespace

std::optional<QString> ConfiguredWorkTree::elsewhere(const GitCommandRunner& git, const QString& folder, std::stop_token stop)
{
    using namespace std::chrono_literals;
    // run, not runChecked: a non-zero exit is read below so that git's own message can go into the
    // reason.
    const auto result = git.run({QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")}, folder, 20s, false,
                                std::move(stop));
    // git could not be run at all: that error's description is the reason.
    if (!result)
        return result.error().description();
    if (result->exitCode != 0)
        return prefix + QStringLiteral("its configuration (core.worktree) names a work tree Git cannot use. ")
            + result->standardError.trimmed();
    // trimmed drops the line end; the path is then compared through sameFolder, not as text.
    const QString workTree = PathBytes::decode(result->standardOutput.trimmed());
    if (sameFolder(workTree, folder))
        return std::nullopt;
    return prefix + QStringLiteral("its configuration (core.worktree) sets its work tree to ") + workTree + QLatin1Char('.');
}
