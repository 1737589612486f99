#include "Models/PullRequestState.h"

#include <array>

template <> std::span<const PullRequestState> allCases<PullRequestState>()
{
    using enum PullRequestState;
    static constexpr std::array cases{open, merged, closed, draft};
    return cases;
}

QString toRaw(PullRequestState state)
{
    switch (state) {
    case PullRequestState::open: return QStringLiteral("open");
    case PullRequestState::merged: return QStringLiteral("merged");
    case PullRequestState::closed: return QStringLiteral("closed");
    case PullRequestState::draft: return QStringLiteral("draft");
    }
    return {};
}

template <> std::optional<PullRequestState> fromRaw<PullRequestState>(const QString& raw)
{
    return caseWithRawValue<PullRequestState>(raw);
}

QString title(PullRequestState state)
{
    switch (state) {
    case PullRequestState::open: return QStringLiteral("Open");
    case PullRequestState::merged: return QStringLiteral("Merged");
    case PullRequestState::closed: return QStringLiteral("Closed");
    case PullRequestState::draft: return QStringLiteral("Draft");
    }
    return {};
}
