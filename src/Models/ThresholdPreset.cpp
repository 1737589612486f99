#include "Models/ThresholdPreset.h"

#include "Shared/Formatting/ByteFormatting.h"

double toRaw(ThresholdPreset preset)
{
    switch (preset) {
    case ThresholdPreset::fivePercent: return 0.05;
    case ThresholdPreset::tenPercent: return 0.10;
    case ThresholdPreset::fifteenPercent: return 0.15;
    case ThresholdPreset::twentyPercent: return 0.20;
    case ThresholdPreset::twentyFivePercent: return 0.25;
    }
    return 0;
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
