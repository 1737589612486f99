#pragma once

#include "Shared/Foundation/RawValue.h"

#include <QHashFunctions>

// The coarse verdict the worktree views group and colour by, in declaration order.
// Groups are shown by `sortRank`, which puts `needsReview` before `inUse`.
enum class SafetyDisposition { safeToClean, preservedRemotely, preserveFirst, inUse, needsReview, cannotClean };

QString toRaw(SafetyDisposition disposition);
template <> std::optional<SafetyDisposition> fromRaw<SafetyDisposition>(const QString& raw);
template <> std::span<const SafetyDisposition> allCases<SafetyDisposition>();
QString title(SafetyDisposition disposition);
// The system symbol image shown beside the title.
QString symbolName(SafetyDisposition disposition);
// Lowest first: safe, preserved, preserve first, needs review, in use, cannot clean.
int sortRank(SafetyDisposition disposition);

inline size_t qHash(SafetyDisposition disposition, size_t seed = 0) noexcept
{
    return qHash(toRaw(disposition), seed);
}
