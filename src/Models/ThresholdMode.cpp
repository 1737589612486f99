#include "Models/ThresholdMode.h"

QString toRaw(ThresholdMode mode)
{
    switch (mode) {
    case ThresholdMode::smart: return QStringLiteral("smart");
    case ThresholdMode::percentage: return QStringLiteral("percentage");
    case ThresholdMode::absolute: return QStringLiteral("absolute");
    }
    return {};
}

template <> std::optional<ThresholdMode> fromRaw<ThresholdMode>(const QString& raw)
{
    for (const auto mode : allThresholdModes) {
        if (toRaw(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

QString title(ThresholdMode mode)
{
    switch (mode) {
    case ThresholdMode::smart: return QStringLiteral("Smart recommendation");
    case ThresholdMode::percentage: return QStringLiteral("Percentage of capacity");
    case ThresholdMode::absolute: return QStringLiteral("Fixed amount");
    }
    return {};
}
