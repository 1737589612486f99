/*
 * Measures how much a folder grew within a recent window of hours and judges whether that growth
 * is alarming. Both calls keep only the samples at or after now minus the window and sort them by
 * date. Growth is the latest size minus the earliest, saturating rather than overflowing.
 */
#include "Services/Storage/GrowthAnalyzer.h"

#include "Shared/Foundation/NumericConversion.h"

#include <algorithm>

namespace {

// The samples at or after the window's start, earliest first; equal dates keep their order.
std::vector<SizeSample> window(const std::vector<SizeSample>& samples, qint64 windowHours, const QDateTime& now)
{
    // With 24 hours the cutoff is 86400 seconds before now; a sample exactly at the cutoff is
    // kept.
    const QDateTime cutoff = now.addSecs(-windowHours * 3600);
    std::vector<SizeSample> inWindow;
    std::copy_if(samples.begin(), samples.end(), std::back_inserter(inWindow),
                 [&](const SizeSample& sample) { return sample.date >= cutoff; });
    std::stable_sort(inWindow.begin(), inWindow.end(),
                     [](const SizeSample& left, const SizeSample& right) { return left.date < right.date; });
    return inWindow;
}

} // namespace

namespace GrowthAnalyzer {

std::optional<qint64> growth(const std::vector<SizeSample>& samples, qint64 windowHours, const QDateTime& now)
{
    const auto inWindow = window(samples, windowHours, now);
    if (inWindow.empty())
        return std::nullopt;
    // A single sample in the window gives a growth of 0.
    return NumericConversion::saturatingDifference(inWindow.back().bytes, inWindow.front().bytes);
}

bool isAnomalous(const std::vector<SizeSample>& samples, const GrowthAlertSettings& settings, const QDateTime& now)
{
    const auto inWindow = window(samples, settings.windowHours, now);
    if (inWindow.empty())
        return false;
    const qint64 first = inWindow.front().bytes;
    // A first size below 1 gives no ratio to judge, so it never alerts.
    if (first < 1)
        return false;
    const qint64 grown = NumericConversion::saturatingDifference(inWindow.back().bytes, first);
    if (grown < 1)
        return false;
    // An absolute limit below 1 is off. For example, a first size of 1000 and a last of 1600 give
    // 600, which meets a limit of 500.
    if (settings.absoluteBytes >= 1 && grown >= settings.absoluteBytes)
        return true;
    // Written as a negation, so a NaN fraction also turns the relative test off.
    if (!(settings.relativeFraction > 0))
        return false;
    // For example, 1000 growing to 1300 gives 0.3, which meets a fraction of 0.25.
    return static_cast<double>(grown) / static_cast<double>(first) >= settings.relativeFraction;
}

} // namespace GrowthAnalyzer
