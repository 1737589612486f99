#pragma once

#include <QString>

#include <array>
#include <optional>

// How the free-space thresholds are chosen.
enum class ThresholdMode { smart, percentage, absolute };

inline constexpr std::array<ThresholdMode, 3> allThresholdModes{
    ThresholdMode::smart, ThresholdMode::percentage, ThresholdMode::absolute};

QString toRaw(ThresholdMode mode);
// Raw values match exactly, case included.
std::optional<ThresholdMode> thresholdModeFromRaw(const QString& raw);
QString title(ThresholdMode mode);
