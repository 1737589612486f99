// Build output: asks the providers in turn, and hands each removal to the one that found it.
#include "Services/BuildOutput/CleanupCandidateService.h"

CleanupCandidateService::CleanupCandidateService(std::shared_ptr<DirectoryScanning> scanner,
                                                 std::vector<std::shared_ptr<const CleanupProviding>> providers)
    : m_scanner(std::move(scanner)), m_providers(std::move(providers))
{
}

Result<std::vector<CleanupCandidate>> CleanupCandidateService::discover(const QStringList& roots,
                                                                        std::stop_token stop) const
{
    std::vector<CleanupCandidate> candidates;
    // Providers are asked in their vector order; the first failure ends discovery and throws away
    // what earlier providers found.
    for (const auto& provider : m_providers) {
        auto found = provider->discover(roots, *m_scanner, stop);
        if (!found)
            return std::unexpected(found.error());
        candidates.insert(candidates.end(), std::make_move_iterator(found->begin()),
                          std::make_move_iterator(found->end()));
    }
    // Sorted once over the merged list, so a large candidate from a later provider still comes
    // before smaller earlier ones.
    CleanupCandidate::sortLargestFirst(candidates);
    return candidates;
}

Result<void> CleanupCandidateService::remove(const CleanupCandidate& candidate) const
{
    // The lock is held through the provider's whole removal, including its Trash move, so a second
    // removal waits until the first is done.
    std::lock_guard lock(m_removalMutex);
    for (const auto& provider : m_providers) {
        if (provider->id() == candidate.providerID)
            return provider->remove(candidate);
    }
    return std::unexpected(Failure(TallowmereError::pathMissing(candidate.path)));
}
