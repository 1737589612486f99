#pragma once

#include "Models/StorageSnapshot.h"
#include "Persistence/JsonFileStore.h"
#include "Persistence/StorageHistoryFile.h"

#include <vector>

// Keeps the free-space samples of "storage-history.json" bounded: a new reading closer than the
// minimum spacing to the last one replaces it, samples older than the retention period go, and
// at most `maximumSamples` are kept. Safe from any thread.
class StorageHistoryStore {
public:
    static constexpr auto fileName = "storage-history.json";

    StorageHistoryStore(int retentionDays, double minimumSpacing, int maximumSamples, JsonFileStoreOptions options = {});

    std::vector<StorageHistorySample> samples();
    // Adds the reading and returns the samples to show. Never fails: when the file cannot be
    // written, only the new sample is returned and the stored samples stay as they were.
    std::vector<StorageHistorySample> record(const StorageSnapshot& snapshot);

    double retention() const { return m_retention; }
    double minimumSpacing() const { return m_minimumSpacing; }
    int maximumSamples() const { return m_maximumSamples; }

private:
    JsonFileStore<StorageHistoryFile> m_store;
    const double m_retention;
    const double m_minimumSpacing;
    const int m_maximumSamples;
};
