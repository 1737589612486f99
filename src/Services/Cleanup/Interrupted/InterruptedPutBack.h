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

// Where HEAD stands, as git answers: the ref it names (absent on a detached HEAD) and its commit
// (absent where it names none).
struct Head {
    std::optional<QString> ref;
    std::optional<QString> commit;
};

// Asks git where HEAD stands; absent when a query failed or ran out of time (no answer): only
// git's own "no" (`symbolic-ref` exits 1 on a detached HEAD, `rev-parse --verify` 1 where HEAD
// names no commit) reads as one.
std::optional<Head> head(const GitCommandRunner& git, const QString& worktree);

// HEAD names the start again (the start branch at the start commit, or that commit detached).
bool headIsBack(const CleanupRunRecord& record, const Head& head);

// The kept index may be written back over the one there: it holds the kept bytes already, or the
// entries the record noted before HEAD moved (`IndexAsLeft::holds`); absent when git could not
// list the entries there.
std::optional<bool> indexAsLeft(const GitCommandRunner& git, const CleanupRunRecord& record,
                                const std::optional<IndexSnapshot>& snapshot);

} // namespace InterruptedPutBack
