/*
 * Maps each cleanup outcome to the raw text receipts store and to its display title through one
 * table, and picks the symbol name shown beside each outcome.
 */
#include "Models/CleanupOutcome.h"

#include "Shared/Foundation/EnumerationTable.h"

// Each row pairs a case with its stored raw text and its title; renaming a raw text here would
// stop fromRaw from reading receipts that hold the old text.
constexpr EnumerationTable table{std::array{
    EnumerationRow{CleanupOutcome::succeeded, "succeeded", "Cleaned"},
    EnumerationRow{CleanupOutcome::failed, "failed", "Failed"},
    EnumerationRow{CleanupOutcome::cancelled, "cancelled", "Cancelled"},
    EnumerationRow{CleanupOutcome::partiallyCompleted, "partiallyCompleted", "Preserved, not removed"},
    EnumerationRow{CleanupOutcome::interrupted, "interrupted", "Interrupted"},
}};

template <> std::span<const CleanupOutcome> allCases<CleanupOutcome>() { return table.cases(); }
QString toRaw(CleanupOutcome outcome) { return table.raw(outcome); }
template <> std::optional<CleanupOutcome> fromRaw<CleanupOutcome>(const QString& raw) { return table.fromRaw(raw); }
QString title(CleanupOutcome outcome) { return table.title(outcome); }

QString symbolName(CleanupOutcome outcome)
{
    switch (outcome) {
    case CleanupOutcome::succeeded:
        return QStringLiteral("checkmark.circle");
    case CleanupOutcome::interrupted:
        return QStringLiteral("exclamationmark.octagon");
    // failed, cancelled and partiallyCompleted all land here and share the warning symbol, as
    // would any case added later.
    default:
        return QStringLiteral("exclamationmark.triangle");
    }
}
