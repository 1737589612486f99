#pragma once

#include "Models/StorageSnapshot.h"
#include "Shared/Errors/Failure.h"

#include <QString>

// Reads the capacity of the volume that holds a path. Blocking; safe from any thread.
class VolumeCapacityReading {
public:
    virtual ~VolumeCapacityReading() = default;
    virtual Result<StorageSnapshot> snapshot(const QString& path) = 0;
};
