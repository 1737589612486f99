/*
 * Free-space figures over a recent window. Each function first filters and date-sorts the samples
 * through windowed. It then takes the difference of the end samples, thins the samples for a
 * chart, or extrapolates the shrink rate to a date when the volume is full. An overflowing
 * subtraction or too short a span gives no result.
 */
#include "Services/Storage/StorageTrend.h"

#include <algorithm>
#include <cmath>

namespace StorageTrend {

namespace {

// The samples at or after now − window, sorted by date (equal dates keep their order).
std::vector<StorageHistorySample> windowed(const std::vector<StorageHistorySample>& samples, double window, const QDateTime& now)
{
    // The window is in seconds, converted to milliseconds and rounded; 86400 puts the cutoff
    // 86,400,000 ms before now.
    const QDateTime cutoff = now.addMSecs(-std::llround(window * 1000));
    std::vector<StorageHistorySample> kept;
    std::copy_if(samples.begin(), samples.end(), std::back_inserter(kept),
                 [&](const StorageHistorySample& sample) { return sample.date >= cutoff; });
    std::stable_sort(kept.begin(), kept.end(),
                     [](const StorageHistorySample& a, const StorageHistorySample& b) { return a.date < b.date; });
    return kept;
}

// first − last available bytes; nothing for the absurd figures of a hand-edited file that do
// not fit in 64 bits.
std::optional<qint64> difference(qint64 minuend, qint64 subtrahend)
{
    qint64 result = 0;
    if (__builtin_sub_overflow(minuend, subtrahend, &result))
        return std::nullopt;
    return result;
}

// Three 365-day years, in seconds.
constexpr double threeYears = 94'608'000;

} // namespace

std::optional<qint64> delta(const std::vector<StorageHistorySample>& samples, double window, const QDateTime& now)
{
    const auto kept = windowed(samples, window, now);
    // A single sample, or equal first and last dates, leaves no span to compare.
    if (kept.empty() || kept.front().date == kept.back().date)
        return std::nullopt;
    return difference(kept.back().availableBytes, kept.front().availableBytes);
}

std::vector<StorageHistorySample> series(const std::vector<StorageHistorySample>& samples, double window, int maximumPoints,
                                         const QDateTime& now)
{
    auto kept = windowed(samples, window, now);
    // A maximum of 0 or less is raised to 1.
    const std::size_t limit = static_cast<std::size_t>(std::max(maximumPoints, 1));
    if (kept.size() <= limit)
        return kept;
    // Worked example: 10 samples with a limit of 4 give a stride of ceil(2.5) = 3, keeping
    // positions 0, 3, 6 and 9, which already ends on the newest sample.
    const auto stride = static_cast<std::size_t>(std::ceil(static_cast<double>(kept.size()) / static_cast<double>(limit)));
    std::vector<StorageHistorySample> thinned;
    for (std::size_t position = 0; position < kept.size(); position += stride)
        thinned.push_back(kept[position]);
    // With 11 samples and a limit of 4 the stride is 3, so positions 0, 3, 6 and 9 are kept and 10
    // is appended, one point over the limit.
    if (!(thinned.back() == kept.back()))
        thinned.push_back(kept.back());
    return thinned;
}

std::optional<QDateTime> projectedFullDate(const std::vector<StorageHistorySample>& samples, double window, const QDateTime& now)
{
    const auto kept = windowed(samples, window, now);
    if (kept.empty())
        return std::nullopt;
    // The span in seconds between the oldest and newest kept samples; under an hour no projection
    // is made.
    const double span = kept.front().date.msecsTo(kept.back().date) / 1000.0;
    if (span < 3600)
        return std::nullopt;
    // First minus last, so it is positive only when free space shrank.
    const auto consumed = difference(kept.front().availableBytes, kept.back().availableBytes);
    if (!consumed || *consumed < 1)
        return std::nullopt;
    const double rate = static_cast<double>(*consumed) / span;
    if (!(rate > 0))
        return std::nullopt;
    // The remaining free space divided by the rate; 100 GiB left at 1 GiB a day gives 100 days,
    // well under the cap.
    const double seconds = static_cast<double>(kept.back().availableBytes) / rate;
    if (!std::isfinite(seconds) || !(seconds < threeYears))
        return std::nullopt;
    // Counted from now, not from the newest sample's date.
    return now.addMSecs(std::llround(seconds * 1000));
}

} // namespace StorageTrend
