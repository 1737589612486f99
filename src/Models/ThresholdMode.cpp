/*
 * Converts threshold modes to and from their stored raw text and gives each a display title, all
 * drawn from one constant table.
 */
#include "Models/ThresholdMode.h"

#include "Shared/Foundation/EnumerationTable.h"

// Each of the three modes has exactly one row.
constexpr EnumerationTable table{std::array{
    EnumerationRow{ThresholdMode::smart, "smart", "Smart recommendation"},
    EnumerationRow{ThresholdMode::percentage, "percentage", "Percentage of capacity"},
    EnumerationRow{ThresholdMode::absolute, "absolute", "Fixed amount"},
}};

QString toRaw(ThresholdMode mode) { return table.raw(mode); }
template <> std::optional<ThresholdMode> fromRaw<ThresholdMode>(const QString& raw) { return table.fromRaw(raw); }
QString title(ThresholdMode mode) { return table.title(mode); }
