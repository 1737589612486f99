/*
 * Repairs a threshold pair; warning 100 with critical 120 becomes 100 and 50.
 */
#include "Models/StorageThresholds.h"

#include <algorithm>

StorageThresholds StorageThresholds::normalized() const
{
    if (criticalBytes < warningBytes)
        return *this;
    return {warningBytes, std::max<qint64>(warningBytes / 2, 0)};
}
