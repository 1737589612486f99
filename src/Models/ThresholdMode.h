#pragma once

#include "Shared/Foundation/RawValue.h"
#include <QString>

#include <array>
#include <optional>

// How the free-space thresholds are chosen.
enum class ThresholdMode { smart, percentage, absolute };

inline constexpr std::array<ThresholdMode, 3> allThresholdModes{
    ThresholdMode::smart, ThresholdMode::percentage, ThresholdMode::absolute};

QString toRaw(ThresholdMode mode);
// Raw values match exactly, case included.
template <> std::optional<ThresholdMode> fromRaw<ThresholdMode>(const QString& raw);
QString title(ThresholdMode mode);
