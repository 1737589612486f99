#include "Models/CleanupOutcome.h"

#include <array>

namespace {

constexpr std::array cases{
    CleanupOutcome::succeeded,
    CleanupOutcome::failed,
    CleanupOutcome::cancelled,
    CleanupOutcome::partiallyCompleted,
};

} // namespace

template <> std::span<const CleanupOutcome> allCases<CleanupOutcome>()
{
    return cases;
}

QString toRaw(CleanupOutcome outcome)
{
    switch (outcome) {
    case CleanupOutcome::succeeded: return QStringLiteral("succeeded");
    case CleanupOutcome::failed: return QStringLiteral("failed");
    case CleanupOutcome::cancelled: return QStringLiteral("cancelled");
    case CleanupOutcome::partiallyCompleted: return QStringLiteral("partiallyCompleted");
    }
    return {};
}

template <> std::optional<CleanupOutcome> fromRaw<CleanupOutcome>(const QString& raw)
{
    return caseWithRawValue<CleanupOutcome>(raw);
}

QString title(CleanupOutcome outcome)
{
    switch (outcome) {
    case CleanupOutcome::succeeded: return QStringLiteral("Cleaned");
    case CleanupOutcome::failed: return QStringLiteral("Failed");
    case CleanupOutcome::cancelled: return QStringLiteral("Cancelled");
    case CleanupOutcome::partiallyCompleted: return QStringLiteral("Preserved, not removed");
    }
    return {};
}
