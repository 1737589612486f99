/*
 * Gives each threshold preset its fraction of capacity, finds a preset from a fraction, and titles
 * it as a percentage.
 */
#include "Models/ThresholdPreset.h"

#include "Shared/Formatting/ByteFormatting.h"

namespace {

// Each preset's fraction, in declaration order.
constexpr std::array<double, allThresholdPresets.size()> fractions{0.05, 0.10, 0.15, 0.20, 0.25};

} // namespace

double toRaw(ThresholdPreset preset)
{
    // The enum's ordinal indexes the array, so a new preset needs its fraction at the same
    // position.
    return fractions[static_cast<std::size_t>(preset)];
}

std::optional<ThresholdPreset> thresholdPresetFromRaw(double raw)
{
    for (const auto preset : allThresholdPresets) {
        if (toRaw(preset) == raw)
            return preset;
    }
    return std::nullopt;
}

QString title(ThresholdPreset preset)
{
    return ByteFormatting::percentString(toRaw(preset));
}
