/*
 * Maps each storage level to its stored raw text, display title and symbol name through one
 * constant table, so all four lookups stay in step.
 */
#include "Models/StorageLevel.h"

#include "Shared/Foundation/EnumerationTable.h"

namespace {

struct Row {
    StorageLevel value;
    const char* raw;
    const char* title;
    const char* symbolName;
};

using enum StorageLevel;

constexpr EnumerationTable table{std::array{
    Row{normal, "normal", "Healthy", "checkmark.circle"},
    Row{warning, "warning", "Low space", "exclamationmark.triangle"},
    Row{critical, "critical", "Critically low", "exclamationmark.octagon"},
}};

} // namespace

QString toRaw(StorageLevel level) { return table.raw(level); }
template <> std::optional<StorageLevel> fromRaw<StorageLevel>(const QString& raw) { return table.fromRaw(raw); }
QString title(StorageLevel level) { return table.title(level); }
// Symbol names are ASCII literals, so Latin-1 conversion keeps them intact.
QString symbolName(StorageLevel level) { return QString::fromLatin1(table[level].symbolName); }
