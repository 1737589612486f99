/*
 * Keeps each class's stored raw string and its display title in one table row, which the four
 * functions below look up.
 */
#include "Models/IgnoredEntryClass.h"

#include "Shared/Foundation/EnumerationTable.h"

// toJson stores these raw strings. A stored string that matches no row makes
// IgnoredEntry::fromJson return no entry.
constexpr EnumerationTable table{std::array{
    EnumerationRow{IgnoredEntryClass::rebuildable, "rebuildable", "Rebuildable"},
    EnumerationRow{IgnoredEntryClass::sensitive, "sensitive", "Sensitive"},
    EnumerationRow{IgnoredEntryClass::unknown, "unknown", "Unknown"},
}};

template <> std::span<const IgnoredEntryClass> allCases<IgnoredEntryClass>() { return table.cases(); }
QString toRaw(IgnoredEntryClass entryClass) { return table.raw(entryClass); }
template <> std::optional<IgnoredEntryClass> fromRaw<IgnoredEntryClass>(const QString& raw) { return table.fromRaw(raw); }
QString title(IgnoredEntryClass entryClass) { return table.title(entryClass); }
