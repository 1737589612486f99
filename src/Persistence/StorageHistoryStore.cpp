/*
 * Keeps the bounded sample history. The constructor turns retention days into seconds and clamps a
 * negative sample limit to zero. record applies the spacing, age and count rules in one change of
 * the file and returns what was stored.
 */
#include "Persistence/StorageHistoryStore.h"

#include "Shared/Logging/Log.h"

#include <algorithm>
#include <cmath>

StorageHistoryStore::StorageHistoryStore(int retentionDays, double minimumSpacing, int maximumSamples, JsonFileStoreOptions options)
    : m_store(QString::fromLatin1(fileName), StorageHistoryFile{}, StorageHistoryFile::coding(), std::move(options))
    , m_retention(static_cast<double>(retentionDays) * 24 * 3600)
    , m_minimumSpacing(minimumSpacing)
    , m_maximumSamples(std::max(maximumSamples, 0))
{
}

std::vector<StorageHistorySample> StorageHistoryStore::samples()
{
    return m_store.load().samples;
}

std::vector<StorageHistorySample> StorageHistoryStore::record(const StorageSnapshot& snapshot)
{
    const StorageHistorySample sample = StorageHistorySample::from(snapshot);
    // The cutoff is measured from the snapshot's own time, not from a clock: with 30 days it lies
    // 2,592,000 seconds before measuredAt.
    const QDateTime cutoff = snapshot.measuredAt.addMSecs(-std::llround(m_retention * 1000));

    auto changed = m_store.mutate([&](StorageHistoryFile& file) {
        auto& samples = file.samples;
        // A reading too close to the last one (or earlier than it) replaces it.
        if (!samples.empty() && samples.back().date.msecsTo(sample.date) / 1000.0 < m_minimumSpacing)
            samples.pop_back();
        samples.push_back(sample);
        std::erase_if(samples, [&](const StorageHistorySample& kept) { return kept.date < cutoff; });
        // Keeps the newest m_maximumSamples; with a limit of 0, every sample is erased, the new
        // one too.
        if (samples.size() > static_cast<std::size_t>(m_maximumSamples))
            samples.erase(samples.begin(), samples.end() - m_maximumSamples);
    });
    if (!changed) {
        qCWarning(Log::persistence).noquote() << QStringLiteral("Could not record the free-space sample: %1").arg(changed.error().description());
        return {sample};
    }
    return changed->samples;
}
