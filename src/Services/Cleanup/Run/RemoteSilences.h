// Cleanup run: the remotes that did not answer a worktree's review, so that its run does not wait again.
#pragma once

#include "Services/Cleanup/Run/WorktreeFingerprint.h"
#include "Services/Git/RemoteFailure.h"
#include "Shared/Foundation/Clock.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// The remotes that did not answer in time when a worktree was reviewed (or that git did not finish
// talking to within the question's limit), with the worktree's state
// (its fingerprint) then. The run that follows the review does not wait on such a remote again
// while the worktree is as reviewed and the review is recent: it goes by the review's answer, which
// the user saw. A review always asks afresh. Safe from any thread.
class RemoteSilences {
public:
    // How long a review's silence stands for the run that follows it.
    static constexpr std::chrono::minutes standsFor{10};

    explicit RemoteSilences(std::shared_ptr<Clock> clock);

    // Notes what `remote` did when asked about the worktree at `worktreePath` in the state
    // `fingerprint`: only a remote that cost the whole wait is kept (`RemoteFailure::isSilence`); any
    // other answer forgets it. `remote` is what git was handed: the remote's name, or a push address.
    void note(const QString& worktreePath, const QString& remote, const WorktreeFingerprint& fingerprint,
              const std::optional<RemoteFailure>& failure);
    // The failure a recent review noted for `remote`, while the worktree is in the same state.
    std::optional<RemoteFailure> recent(const QString& worktreePath, const QString& remote,
                                        const WorktreeFingerprint& fingerprint) const;

private:
    struct Silence {
        WorktreeFingerprint fingerprint;
        RemoteFailure failure;
        QDateTime noted;
    };

    std::shared_ptr<Clock> m_clock;
    mutable std::mutex m_mutex;
    // By worktree path and remote name.
    QHash<QString, Silence> m_silences;
};
