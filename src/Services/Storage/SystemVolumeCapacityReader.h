#pragma once

#include "Services/Storage/VolumeCapacityReading.h"
#include "Shared/Foundation/Clock.h"

#include <memory>

// The capacity of a mounted file system, from statvfs: "available" is the space an ordinary user
// may still fill (reserved blocks excluded). The volume's root comes from the mount table; it is
// named as Linux users know it: by the file system's label, else by its mount point.
class SystemVolumeCapacityReader final : public VolumeCapacityReading {
public:
    explicit SystemVolumeCapacityReader(std::shared_ptr<Clock> clock = SystemClock::shared());

    // The label when the file system has one, else the mount point ("/", "/home").
    static QString volumeDisplayName(const QString& label, const QString& mountPoint);

    Result<StorageSnapshot> snapshot(const QString& path) override;

private:
    std::shared_ptr<Clock> m_clock;
};
