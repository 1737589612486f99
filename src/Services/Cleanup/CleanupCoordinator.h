#pragma once

#include "Models/Worktree.h"
#include "Services/Cleanup/ActiveRepositories.h"
#include "Services/Cleanup/CleanupPreflight.h"
#include "Services/Cleanup/CleanupPreflightReport.h"
#include "Services/Git/GitCommandRunner.h"
#include "Services/Git/WorktreeInspecting.h"
#include "Services/GitHub/GitHubServicing.h"

#include <memory>

// Carries out preserve-and-clean runs and the preflight that decides whether one may start.
//
// Owns nothing but its services and a reference to the set of repositories with a run in
// progress, which it shares with every other coordinator of the process. Its services are fixed
// at construction, so every call is safe from any thread; calls block. A preflight runs beside
// anything else, including a run of the same repository.
class CleanupCoordinator {
public:
    CleanupCoordinator(GitCommandRunner git, std::shared_ptr<GitHubServicing> github,
                       std::shared_ptr<WorktreeInspecting> inspector,
                       std::shared_ptr<ActiveRepositories> activeRepositories = ActiveRepositories::shared());

    // Whether `worktree` may be cleaned now, from Git's current facts. `requiresRemote` (the plan
    // has work to push) adds the remote and base-branch checks. Never fails: every problem becomes
    // the report's one failure text.
    CleanupPreflightReport preflight(const Worktree& worktree, bool requiresRemote) const;

    const std::shared_ptr<ActiveRepositories>& activeRepositories() const { return m_activeRepositories; }

private:
    const GitCommandRunner m_git;
    const std::shared_ptr<GitHubServicing> m_github;
    const std::shared_ptr<WorktreeInspecting> m_inspector;
    const std::shared_ptr<ActiveRepositories> m_activeRepositories;
    const CleanupPreflight m_preflight;
};
