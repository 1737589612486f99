#pragma once

#include "Services/Storage/VolumeCapacityReading.h"
#include "Shared/Foundation/Clock.h"

#include <memory>

// The capacity of a mounted file system, from statvfs: "available" is the space an ordinary user
// may still fill (reserved blocks excluded). The volume's root and name come from the mount table.
class SystemVolumeCapacityReader final : public VolumeCapacityReading {
public:
    explicit SystemVolumeCapacityReader(std::shared_ptr<Clock> clock = SystemClock::shared());

    Result<StorageSnapshot> snapshot(const QString& path) override;

private:
    std::shared_ptr<Clock> m_clock;
};
