// Build output: sorts candidates largest first, keeping the order of equal sizes.
#include "Services/BuildOutput/CleanupCandidate.h"

#include <algorithm>

void CleanupCandidate::sortLargestFirst(std::vector<CleanupCandidate>& candidates)
{
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const CleanupCandidate& a, const CleanupCandidate& b) { return a.sizeBytes > b.sizeBytes; });
}
