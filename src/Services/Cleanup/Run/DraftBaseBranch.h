// Cleanup run: the branch a draft pull request is proposed to, where the inspection could not tell it.
#pragma once

#include "Models/Worktree.h"
#include "Services/Git/GitCommandRunner.h"
#include "Services/GitHub/GitHubServicing.h"

#include <QString>

#include <optional>
#include <stop_token>

namespace DraftBaseBranch {

// gh's word on the default branch of the repository that the push address of the worktree's remote
// `remote` reaches, gh told the host that address reaches (an ssh alias's as ssh takes it). Absent
// where the remote is not the worktree's, there is no gh, or gh does not tell.
std::optional<QString> asked(const Worktree& worktree, const QString& remote, const GitCommandRunner& git,
                             GitHubServicing* github, std::stop_token stop = {});

} // namespace DraftBaseBranch
