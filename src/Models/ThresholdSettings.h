#pragma once

#include "Models/ThresholdMode.h"

#include <QtGlobal>

// The user's choice of free-space thresholds, as stored: the mode and the figures of the two
// modes that are not smart. The thresholds in force follow from these and the volume's capacity
// (ThresholdRecommendationService::thresholdsInForce).
struct ThresholdSettings {
    ThresholdMode mode = ThresholdMode::smart;
    double warningPercentage = 0.15;
    double criticalPercentage = 0.07;
    qint64 warningAbsoluteBytes = 42'949'672'960; // 40 GiB
    qint64 criticalAbsoluteBytes = 21'474'836'480; // 20 GiB

    // The defaults above.
    static const ThresholdSettings defaultSettings;

    bool operator==(const ThresholdSettings&) const = default;
};

inline const ThresholdSettings ThresholdSettings::defaultSettings{};
