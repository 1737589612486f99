/*
 * Maps each unfinished Git operation to its raw name, which is also its display text, through a
 * single table.
 */
#include "Models/GitOperationInProgress.h"

#include "Shared/Foundation/EnumerationTable.h"

// The raw value is Git's own name of the operation, and also the text shown for it.
constexpr EnumerationTable table{std::array{
    EnumerationRow{GitOperationInProgress::merge, "merge", "merge"},
    EnumerationRow{GitOperationInProgress::rebase, "rebase", "rebase"},
    EnumerationRow{GitOperationInProgress::cherryPick, "cherry-pick", "cherry-pick"},
    EnumerationRow{GitOperationInProgress::revert, "revert", "revert"},
    EnumerationRow{GitOperationInProgress::bisect, "bisect", "bisect"},
}};

template <> std::span<const GitOperationInProgress> allCases<GitOperationInProgress>() { return table.cases(); }
QString toRaw(GitOperationInProgress operation) { return table.raw(operation); }
// cherryPick is the one case whose raw text differs from its C++ name: fromRaw expects the
// hyphenated "cherry-pick".
template <> std::optional<GitOperationInProgress> fromRaw<GitOperationInProgress>(const QString& raw) { return table.fromRaw(raw); }
// Reads the title column, which here repeats the raw column.
QString displayName(GitOperationInProgress operation) { return table.title(operation); }
