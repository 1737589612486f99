// Interrupted runs: finishing a put-back cut short between moving HEAD and writing the index.
#pragma once

#include "Services/Cleanup/Interrupted/CleanupRunRecord.h"
#include "Services/Cleanup/PutBack/IndexSnapshot.h"
#include "Services/Git/GitCommandRunner.h"

#include <optional>

// A put-back cut short between moving HEAD back and writing the kept index back leaves the
// worktree on its own branch with the index the run left (what it staged, or its commit's tree):
// changes show as staged, untracked files as added, intent-to-add entries are lost. So a put-back
// is noted in the run's record before HEAD moves (`CleanupRunRecord::putBackIndexDigest`, an
// `IndexAsLeft::digest`), and the next start finishes it: the kept index is written back, provided
// nobody wrote the index since.
namespace InterruptedPutBack {

// HEAD names the start again (the start branch at the start commit, or that commit detached).
bool headIsBack(const GitCommandRunner& git, const CleanupRunRecord& record);

// The kept index may be written back over the one there: it holds the kept bytes already, or the
// entries the record noted before HEAD moved (`IndexAsLeft::holds`).
bool indexAsLeft(const GitCommandRunner& git, const CleanupRunRecord& record, const std::optional<IndexSnapshot>& snapshot);

} // namespace InterruptedPutBack
