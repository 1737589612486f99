/*
 * Keeps each safety disposition's stored raw string, title, symbol name and group rank in one
 * table row, which the six functions below look up.
 */
#include "Models/SafetyDisposition.h"

#include "Shared/Foundation/EnumerationTable.h"

namespace {

// A custom row type that carries a symbol name and a rank in addition to the value, raw string and
// title.
struct Row {
    SafetyDisposition value;
    const char* raw;
    const char* title;
    const char* symbolName;
    int sortRank;
};

using enum SafetyDisposition;

// Each rank from 0 to 5 is used exactly once, so sorting groups by rank gives a fixed order with
// no ties.
constexpr EnumerationTable table{std::array{
    Row{safeToClean, "safeToClean", "Safe to clean", "checkmark.circle", 0},
    Row{preservedRemotely, "preservedRemotely", "Preserved remotely", "cloud", 1},
    Row{preserveFirst, "preserveFirst", "Preserve first", "arrow.up.doc", 2},
    Row{inUse, "inUse", "In use", "person.fill.checkmark", 4},
    Row{needsReview, "needsReview", "Needs review", "questionmark.circle", 3},
    Row{cannotClean, "cannotClean", "Cannot clean", "lock", 5},
}};

} // namespace

template <> std::span<const SafetyDisposition> allCases<SafetyDisposition>() { return table.cases(); }
QString toRaw(SafetyDisposition disposition) { return table.raw(disposition); }
template <> std::optional<SafetyDisposition> fromRaw<SafetyDisposition>(const QString& raw) { return table.fromRaw(raw); }
QString title(SafetyDisposition disposition) { return table.title(disposition); }
// The symbol name is read as Latin-1 bytes.
QString symbolName(SafetyDisposition disposition) { return QString::fromLatin1(table[disposition].symbolName); }
int sortRank(SafetyDisposition disposition) { return table[disposition].sortRank; }
