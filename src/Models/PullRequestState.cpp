/*
 * Keeps each pull request state's stored raw string and its title in one table row, which the four
 * functions below look up.
 */
#include "Models/PullRequestState.h"

#include "Shared/Foundation/EnumerationTable.h"

// toJson stores these raw strings. A stored state string that matches no row makes
// PullRequestInfo::fromJson return no record.
constexpr EnumerationTable table{std::array{
    EnumerationRow{PullRequestState::open, "open", "Open"},
    EnumerationRow{PullRequestState::merged, "merged", "Merged"},
    EnumerationRow{PullRequestState::closed, "closed", "Closed"},
    EnumerationRow{PullRequestState::draft, "draft", "Draft"},
}};

template <> std::span<const PullRequestState> allCases<PullRequestState>() { return table.cases(); }
QString toRaw(PullRequestState state) { return table.raw(state); }
template <> std::optional<PullRequestState> fromRaw<PullRequestState>(const QString& raw) { return table.fromRaw(raw); }
QString title(PullRequestState state) { return table.title(state); }
