#pragma once

#include <QtGlobal>

// The two free-space limits in bytes. A limit of 0 or less is off.
struct StorageThresholds {
    // Free space below this is a warning.
    qint64 warningBytes = 0;
    // Free space below this is critical.
    qint64 criticalBytes = 0;

    // A copy whose critical limit lies below the warning limit: when it does not, it becomes half
    // the warning limit (never below 0).
    StorageThresholds normalized() const;
};
