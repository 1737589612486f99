#pragma once

#include "Models/StorageHistorySample.h"

#include <QDateTime>

#include <optional>
#include <vector>

// Pure figures drawn from the free-space samples of the last `window` seconds before `now`.
// Every case without enough data gives no result.
namespace StorageTrend {

// The change of free space over the window (last minus first): positive when free space grew.
std::optional<qint64> delta(const std::vector<StorageHistorySample>& samples, double window, const QDateTime& now);
// The samples thinned to at most about `maximumPoints` (at least 1), oldest first; the newest
// sample is always included.
std::vector<StorageHistorySample> series(const std::vector<StorageHistorySample>& samples, double window, int maximumPoints,
                                         const QDateTime& now);
// When the volume would be full at the rate free space shrank over the window, counted from
// `now`; nothing when it did not shrink, the samples span less than an hour, or it would take
// three years or more.
std::optional<QDateTime> projectedFullDate(const std::vector<StorageHistorySample>& samples, double window, const QDateTime& now);

} // namespace StorageTrend
