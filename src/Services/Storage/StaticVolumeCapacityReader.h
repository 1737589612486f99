#pragma once

#include "Services/Storage/VolumeCapacityReading.h"

#include <QStringList>

#include <mutex>

// A capacity reader for tests: answers every request with the result it was given and
// remembers which paths were asked for.
class StaticVolumeCapacityReader final : public VolumeCapacityReading {
public:
    explicit StaticVolumeCapacityReader(Result<StorageSnapshot> result = StorageSnapshot{});

    Result<StorageSnapshot> snapshot(const QString& path) override;

    void setResult(Result<StorageSnapshot> result);
    QStringList requestedPaths() const;

private:
    mutable std::mutex m_mutex;
    Result<StorageSnapshot> m_result;
    QStringList m_requestedPaths;
};
