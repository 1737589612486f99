#pragma once

#include "Shared/Foundation/RawValue.h"

#include <QHashFunctions>
#include <QString>

// The steps of one preserve-and-clean run, in the order they are listed. Each raw value is the
// case name exactly; receipts store it, so these texts are part of a file format.
enum class CleanupStage {
    preparing,
    preflight,
    awaitingReview,
    creatingRecoveryBranch,
    staging,
    committing,
    pushing,
    creatingPullRequest,
    verifyingRemote,
    archivingLocalFiles,
    removingWorktree,
    verifyingDeletion,
    rescanningStorage,
    completed,
    failed,
    cancelled,
};

QString toRaw(CleanupStage stage);
template <> std::optional<CleanupStage> fromRaw<CleanupStage>(const QString& raw);
template <> std::span<const CleanupStage> allCases<CleanupStage>();
// The text of the step in the review sheet and the cleanup history.
QString title(CleanupStage stage);

inline size_t qHash(CleanupStage stage, size_t seed = 0) noexcept
{
    return qHash(toRaw(stage), seed);
}
