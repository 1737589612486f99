// Interrupted runs: what the commits a run's record names hold, in words for its receipt.
#pragma once

#include "Services/Cleanup/Interrupted/CleanupRunRecord.h"

#include <QString>

// A run whose reviewed files have a staged version that differs from both HEAD and the file
// commits twice: the index as staged, then the files. Cut short between the two, its recovery
// branch holds only what was staged; the files' changes are only in the worktree.
namespace RecordedCommits {

// The run committed the index as staged and not yet the files.
bool onlyStaged(const CleanupRunRecord& record);

// What the run's last commit holds, as the subject of a sentence: "The work", or, while only the
// index as staged is committed, "What was staged before the cleanup".
QString subject(const CleanupRunRecord& record);

// The sentence on the run's other commit: that the files were not committed, or which commit
// beneath the work holds what was staged; empty for a run that commits once.
QString otherCommit(const CleanupRunRecord& record);

} // namespace RecordedCommits
