/*
 * Byte-count rules for free-space thresholds. recommendation clamps percentage figures between
 * fixed GiB bounds, and thresholdsInForce chooses smart, fractional or absolute figures by mode.
 * level classifies a free-space figure, and hysteresisRecovery gives the margin the incident
 * tracker adds before an incident ends.
 */
#include "Services/Storage/ThresholdRecommendationService.h"

#include "Branding/Brand.h"
#include "Shared/Formatting/ByteFormatting.h"
#include "Shared/Foundation/NumericConversion.h"

#include <algorithm>
#include <cmath>

namespace ThresholdRecommendationService {

namespace {
constexpr double gibibyte = 1073741824.0;
constexpr qint64 minimumRecovery = 5368709120; // 5 GiB

qint64 fractionOf(double fraction, qint64 capacity)
{
    const double product = fraction * static_cast<double>(capacity);
    // A product that is NaN, infinite or outside the qint64 range becomes 0, which level treats as
    // off. The upper bound is exclusive because 2^63 itself does not fit.
    if (!std::isfinite(product) || product < -9223372036854775808.0 || product >= 9223372036854775808.0)
        return 0;
    return NumericConversion::truncatedInt64(product);
}
} // namespace

StorageThresholds recommendation(qint64 totalCapacity)
{
    // A capacity of zero or less, as before any reading, turns both rules off.
    if (totalCapacity < 1)
        return {0, 0};
    const double total = static_cast<double>(totalCapacity);
    // Worked example for 100 GiB: max(10, min(20, 40)) = 20 GiB warning. For 1 TiB: max(102.4,
    // min(204.8, 40)) = 102.4 GiB, under the 150 GiB cap, and critical is max(51.2, min(102.4,
    // 20)) = 51.2 GiB.
    const double warning = std::min(std::max(0.10 * total, std::min(0.20 * total, 40 * gibibyte)), 150 * gibibyte);
    const double critical = std::min(std::max(0.05 * total, std::min(0.10 * total, 20 * gibibyte)), 75 * gibibyte);
    return StorageThresholds{NumericConversion::roundedInt64(warning), NumericConversion::roundedInt64(critical)}.normalized();
}

QString explanation(qint64 totalCapacity)
{
    const StorageThresholds thresholds = recommendation(totalCapacity);
    return QStringLiteral("This volume holds ") + ByteFormatting::string(totalCapacity) + QStringLiteral(". ")
        + Brand::appName + QStringLiteral(" warns when free space falls below ") + ByteFormatting::string(thresholds.warningBytes)
        + QStringLiteral(" and treats anything under ") + ByteFormatting::string(thresholds.criticalBytes)
        + QStringLiteral(" as critical. Larger disks get proportionally larger buffers, capped so a very large volume "
                         "does not reserve an unreasonable amount.");
}

StorageThresholds thresholdsInForce(const ThresholdSettings& settings, qint64 totalCapacity)
{
    switch (settings.mode) {
    case ThresholdMode::smart:
        return recommendation(totalCapacity);
    case ThresholdMode::percentage:
        return StorageThresholds{fractionOf(settings.warningPercentage, totalCapacity),
                                 fractionOf(settings.criticalPercentage, totalCapacity)}.normalized();
    case ThresholdMode::absolute:
        return StorageThresholds{settings.warningAbsoluteBytes, settings.criticalAbsoluteBytes}.normalized();
    }
    // Reached only for a mode value outside the enumeration, which gets default-constructed
    // thresholds.
    return {};
}

StorageLevel level(qint64 availableCapacity, const StorageThresholds& thresholds)
{
    if (thresholds.criticalBytes >= 1 && availableCapacity < thresholds.criticalBytes)
        return StorageLevel::critical;
    if (thresholds.warningBytes >= 1 && availableCapacity < thresholds.warningBytes)
        return StorageLevel::warning;
    return StorageLevel::normal;
}

qint64 hysteresisRecovery(qint64 totalCapacity)
{
    // Worked example: 1 TiB gives about 20.5 GiB, and any volume under 250 GiB gets the 5 GiB
    // floor.
    return std::max(NumericConversion::truncatedInt64(static_cast<double>(totalCapacity) * 0.02), minimumRecovery);
}

} // namespace ThresholdRecommendationService
