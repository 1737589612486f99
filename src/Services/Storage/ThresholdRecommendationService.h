#pragma once

#include "Models/StorageLevel.h"
#include "Models/StorageThresholds.h"

#include <QString>

// Pure rules on byte counts: the smart thresholds for a volume, the sentence explaining them,
// the level of a free-space figure, and the margin that ends a storage incident.
namespace ThresholdRecommendationService {

// Warning: 20 % of the volume up to 40 GiB, then 10 % up to 150 GiB. Critical: 10 % up to
// 20 GiB, then 5 % up to 75 GiB. A volume without capacity gets (0, 0).
StorageThresholds recommendation(qint64 totalCapacity);
QString explanation(qint64 totalCapacity);
// Critical is checked first, so it wins even for thresholds that were not normalized.
// A threshold of 0 or less is never crossed; free space equal to a threshold is not below it.
StorageLevel level(qint64 availableCapacity, const StorageThresholds& thresholds);
// How far free space must rise back above a threshold before an incident ends:
// 2 % of the volume, at least 5 GiB.
qint64 hysteresisRecovery(qint64 totalCapacity);

} // namespace ThresholdRecommendationService
