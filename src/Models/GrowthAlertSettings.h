#pragma once

#include <QtGlobal>

// What counts as fast growth of a watched folder: within the window (ending now), growth at or
// above `absoluteBytes`, or at or above `relativeFraction` of the window's first size.
struct GrowthAlertSettings {
    qint64 absoluteBytes = 5'368'709'120; // 5 GiB
    double relativeFraction = 0.25;
    qint64 windowHours = 24;

    // The three defaults above.
    static const GrowthAlertSettings defaultSettings;
};

inline const GrowthAlertSettings GrowthAlertSettings::defaultSettings{};
