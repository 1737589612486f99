// Build output: every provider's candidates in one list, and each removal sent to its provider.
#pragma once

#include "Services/BuildOutput/CleanupProviding.h"

#include <memory>
#include <mutex>
#include <vector>

// Asks its providers, in a fixed order, for the rebuildable developer folders beneath a set of
// roots, merges their answers into one list, largest first, and routes each removal to the
// provider that found the candidate.
//
// Safe from any thread. Discoveries run without holding the service, so two may overlap;
// removals through one service never overlap one another.
class CleanupCandidateService {
public:
    CleanupCandidateService(std::shared_ptr<DirectoryScanning> scanner,
                            std::vector<std::shared_ptr<const CleanupProviding>> providers);

    // Every provider's candidates, asked one after another with the same roots and scanner,
    // largest first; equal sizes keep their order of arrival. Nothing is merged or filtered.
    // Fails only with a cancellation.
    Result<std::vector<CleanupCandidate>> discover(const QStringList& roots, std::stop_token stop = {}) const;

    // Hands the candidate to the first provider whose id is its `providerID`; that provider
    // checks it again before moving it to the Trash, and its failure is passed on unchanged.
    // pathMissing with the candidate's path when no provider has that id.
    Result<void> remove(const CleanupCandidate& candidate) const;

    const std::vector<std::shared_ptr<const CleanupProviding>>& providers() const { return m_providers; }

private:
    const std::shared_ptr<DirectoryScanning> m_scanner;
    const std::vector<std::shared_ptr<const CleanupProviding>> m_providers;
    mutable std::mutex m_removalMutex;
};
