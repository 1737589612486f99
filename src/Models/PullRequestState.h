#pragma once

#include "Shared/Foundation/RawValue.h"

// The state of a pull request as the GitHub service reports it.
enum class PullRequestState { open, merged, closed, draft };

QString toRaw(PullRequestState state);
template <> std::optional<PullRequestState> fromRaw<PullRequestState>(const QString& raw);
template <> std::span<const PullRequestState> allCases<PullRequestState>();
// "Open", "Merged", "Closed" or "Draft".
QString title(PullRequestState state);
