#include "Models/GitOperationInProgress.h"

#include <array>

template <> std::span<const GitOperationInProgress> allCases<GitOperationInProgress>()
{
    using enum GitOperationInProgress;
    static constexpr std::array cases{merge, rebase, cherryPick, revert, bisect};
    return cases;
}

QString toRaw(GitOperationInProgress operation)
{
    switch (operation) {
    case GitOperationInProgress::merge: return QStringLiteral("merge");
    case GitOperationInProgress::rebase: return QStringLiteral("rebase");
    case GitOperationInProgress::cherryPick: return QStringLiteral("cherry-pick");
    case GitOperationInProgress::revert: return QStringLiteral("revert");
    case GitOperationInProgress::bisect: return QStringLiteral("bisect");
    }
    return {};
}

template <> std::optional<GitOperationInProgress> fromRaw<GitOperationInProgress>(const QString& raw)
{
    return caseWithRawValue<GitOperationInProgress>(raw);
}

QString displayName(GitOperationInProgress operation)
{
    return toRaw(operation);
}
