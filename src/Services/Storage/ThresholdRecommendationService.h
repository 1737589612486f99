#pragma once

#include "Models/StorageLevel.h"
#include "Models/StorageThresholds.h"
#include "Models/ThresholdSettings.h"

#include <QString>

// Pure rules on byte counts: the smart thresholds for a volume, the sentence explaining them,
// the thresholds in force under the user's settings, the level of a free-space figure, and the
// margin that ends a storage incident.
namespace ThresholdRecommendationService {

// Warning: 20 % of the volume up to 40 GiB, then 10 % up to 150 GiB. Critical: 10 % up to
// 20 GiB, then 5 % up to 75 GiB. A volume without capacity gets (0, 0).
StorageThresholds recommendation(qint64 totalCapacity);
QString explanation(qint64 totalCapacity);
// The free-space thresholds in force for a volume of `totalCapacity` (0 when no reading exists).
// Smart: the recommendation. Percentage: each fraction of the capacity, truncated, with a product
// beyond the 64-bit range (only a hand-edited fraction gets there) counting as 0, off.
// Absolute: the two byte counts. Both of the latter normalized.
StorageThresholds thresholdsInForce(const ThresholdSettings& settings, qint64 totalCapacity);
// Critical is checked first, so it wins even for thresholds that were not normalized.
// A threshold of 0 or less is never crossed; free space equal to a threshold is not below it.
StorageLevel level(qint64 availableCapacity, const StorageThresholds& thresholds);
// How far free space must rise back above a threshold before an incident ends:
// 2 % of the volume, at least 5 GiB.
qint64 hysteresisRecovery(qint64 totalCapacity);

} // namespace ThresholdRecommendationService
