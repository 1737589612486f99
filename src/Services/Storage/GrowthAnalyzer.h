#pragma once

#include "Models/GrowthAlertSettings.h"
#include "Models/SizeSample.h"

#include <QDateTime>

#include <optional>
#include <vector>

// Turns a watched folder's size samples into its growth over the alert window (the hours ending
// `now`; a sample exactly at the window's start counts) and decides whether that growth is fast.
// Samples may come in any order; they are taken by date.
namespace GrowthAnalyzer {

// Bytes of the latest sample in the window minus those of the earliest; absent when the window is
// empty, 0 for a single sample, negative when the folder shrank.
std::optional<qint64> growth(const std::vector<SizeSample>& samples, qint64 windowHours, const QDateTime& now);

// Growth of at least one byte from a non-empty start that reaches the absolute limit or the
// fraction of the start size. A limit of 0 or less (or a fraction of 0 or less) turns its rule off
// instead of making every byte of growth fast.
bool isAnomalous(const std::vector<SizeSample>& samples, const GrowthAlertSettings& settings, const QDateTime& now);

} // namespace GrowthAnalyzer
