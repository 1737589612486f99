#pragma once

#include "Persistence/JsonDocumentCoding.h"
#include "Models/StorageHistorySample.h"

#include <vector>

// The document of "storage-history.json".
struct StorageHistoryFile {
    // Written back as it was read; a new file starts at 1.
    qint64 schemaVersion = 1;
    // In the order recorded, oldest first.
    std::vector<StorageHistorySample> samples;

    static JsonDocumentCoding<StorageHistoryFile> coding();

    bool operator==(const StorageHistoryFile&) const = default;
};
