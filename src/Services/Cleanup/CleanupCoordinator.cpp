#include "Services/Cleanup/CleanupCoordinator.h"

CleanupCoordinator::CleanupCoordinator(GitCommandRunner git, std::shared_ptr<GitHubServicing> github,
                                       std::shared_ptr<WorktreeInspecting> inspector,
                                       std::shared_ptr<ActiveRepositories> activeRepositories)
    : m_git(std::move(git)),
      m_github(std::move(github)),
      m_inspector(std::move(inspector)),
      m_activeRepositories(activeRepositories ? std::move(activeRepositories) : ActiveRepositories::shared()),
      m_preflight(m_git, m_github, m_inspector)
{
}

CleanupPreflightReport CleanupCoordinator::preflight(const Worktree& worktree, bool requiresRemote) const
{
    return m_preflight.run(worktree, requiresRemote);
}
