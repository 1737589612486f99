// Cleanup run: keeps each remote's last silence per worktree, with the worktree's state and the time.
#include "Services/Cleanup/Run/RemoteSilences.h"

#include "Shared/Foundation/StandardizedPath.h"

namespace {

// Keys join the standardized worktree path and the remote with a zero character between them, so
// one worktree reached by two spellings of its path shares one entry per remote.
QString keyOf(const QString& worktreePath, const QString& remote)
{
    return StandardizedPath::of(worktreePath) + QChar(0) + remote;
}

} // namespace

RemoteSilences::RemoteSilences(std::shared_ptr<Clock> clock) : m_clock(std::move(clock))
{
}

void RemoteSilences::note(const QString& worktreePath, const QString& remote, const WorktreeFingerprint& fingerprint,
                          const std::optional<RemoteFailure>& failure)
{
    const QString key = keyOf(worktreePath, remote);
    std::lock_guard lock(m_mutex);
    // Only a silence is kept; any other answer, or no failure at all, drops the entry so that the
    // next run asks the remote afresh.
    if (failure && failure->isSilence())
        m_silences.insert(key, Silence{fingerprint, *failure, m_clock->now()});
    else
        m_silences.remove(key);
}

std::optional<RemoteFailure> RemoteSilences::recent(const QString& worktreePath, const QString& remote,
                                                    const WorktreeFingerprint& fingerprint) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_silences.constFind(keyOf(worktreePath, remote));
    // An entry noted for another fingerprint is ignored: the worktree changed since the review.
    if (found == m_silences.cend() || found->fingerprint != fingerprint)
        return std::nullopt;
    const qint64 age = found->noted.secsTo(m_clock->now());
    // A clock that went back (negative age) or an entry older than standsFor (600 seconds) counts
    // for nothing; noted 540 seconds ago it stands, 660 seconds ago it does not.
    if (age < 0 || age > std::chrono::seconds(standsFor).count())
        return std::nullopt;
    return found->failure;
}
