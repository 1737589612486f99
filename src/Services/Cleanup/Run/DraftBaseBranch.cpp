// Cleanup run: asks gh for the default branch on the host a remote's push address reaches.
#include "Services/Cleanup/Run/DraftBaseBranch.h"

#include "Services/Git/GitHubRemoteHost.h"
#include "Services/Git/SshHostName.h"

#include <algorithm>

// Gives up without asking gh when `remote` names none of the worktree's remotes (names must match
// exactly) or when no GitHub service was given.
std::optional<QString> DraftBaseBranch::asked(const Worktree& worktree, const QString& remote, const GitCommandRunner& git,
                                              GitHubServicing* github, std::stop_token stop)
{
    const auto match = std::ranges::find_if(worktree.remotes, [&remote](const GitRemote& candidate) { return candidate.name == remote; });
    if (match == worktree.remotes.cend() || !github)
        return std::nullopt;
    // gh's signed-in hosts and the ssh alias lookup go in as callables, so toldHostOf decides
    // whether each is asked; the alias is resolved only when git has a runner.
    const auto host = GitHubRemoteHost::toldHostOf(
        match->pushURL, [&] { return github->status(stop).authenticatedHosts; },
        [&](const QString& named) { return git.runner() ? SshHostName::resolved(*git.runner(), named, stop) : std::nullopt; });
    return host ? github->defaultBranch(worktree.path, host, stop) : std::nullopt;
}
