#pragma once

#include "Shared/Foundation/RawValue.h"

#include <QString>

// How a cleanup run ended. Each raw value is the case name exactly; receipts store it.
enum class CleanupOutcome {
    succeeded,
    failed,
    cancelled,
    // The work was preserved (a recovery branch and commit exist) but the worktree stayed.
    partiallyCompleted,
    // The program stopped (killed, crashed, lost power) while the run was under way; the receipt
    // was made at the next start from the record the run kept of itself.
    interrupted,
};

QString toRaw(CleanupOutcome outcome);
template <> std::optional<CleanupOutcome> fromRaw<CleanupOutcome>(const QString& raw);
template <> std::span<const CleanupOutcome> allCases<CleanupOutcome>();
QString title(CleanupOutcome outcome);
// The symbol beside an outcome's title: a check mark for a clean run, a stop sign for a run cut
// short, a warning for any other.
QString symbolName(CleanupOutcome outcome);
