#pragma once

#include <QString>

#include <array>
#include <optional>

// The fractions of capacity offered when the thresholds are a percentage of the volume.
enum class ThresholdPreset { fivePercent, tenPercent, fifteenPercent, twentyPercent, twentyFivePercent };

inline constexpr std::array<ThresholdPreset, 5> allThresholdPresets{
    ThresholdPreset::fivePercent, ThresholdPreset::tenPercent, ThresholdPreset::fifteenPercent,
    ThresholdPreset::twentyPercent, ThresholdPreset::twentyFivePercent};

double toRaw(ThresholdPreset preset);
// Only one of the five fractions exactly; any other number is no preset.
std::optional<ThresholdPreset> thresholdPresetFromRaw(double raw);
// The fraction as a percentage text, e.g. "15%".
QString title(ThresholdPreset preset);
