// Cleanup run: the push of the recovery branch, said while it stalls, and checked where it did not finish.
#pragma once

#include "Services/Cleanup/CleanupPlan.h"
#include "Services/Cleanup/Run/CleanupGitSteps.h"
#include "Shared/Errors/Failure.h"

#include <QString>

#include <functional>
#include <optional>

// The push of the recovery branch as a run makes it. Once the push has shown no progress for a
// while (a server hook that waits on CI, a host that stopped taking the data, a pre-push hook of the
// repository), the run's words say what it waits on (`PushProgress`), and the remote's name again
// once it goes on. A push git did not finish within its time may still have brought the branch
// to the remote (a post-receive hook runs after the update, and git waits for it): the remote is
// then asked, briefly, whether it holds the branch at the pushed commit, and the run's summary
// says what it answered.
namespace RecoveryBranchPush {

struct Outcome {
    // The push's own result.
    Result<void> pushed;
    // Git did not finish, but the remote holds the branch at the pushed commit everywhere the push goes.
    bool onRemote = false;
    // For a push git did not finish in time, the run's summary: how far it got, what the remote said
    // and whether the branch is there.
    std::optional<QString> summary;
};

// Pushes `plan.recoveryBranch` with `steps`, telling `detail` what it waits on after `quietAfter`
// without progress, and `destination` (the words of the push under way) once it goes on. `head`: the
// commit pushed, when it was read. The remote's later answer comes within `quietAfter` too.
Outcome push(const CleanupGitSteps& steps, const CleanupPlan& plan, const std::optional<QString>& head, Seconds quietAfter,
             const QString& destination, const std::function<void(const QString&)>& detail);

} // namespace RecoveryBranchPush
