// Interrupted runs: whether a commit git finished after the program ended is the run's own.
#pragma once

#include "Services/Cleanup/Interrupted/CleanupRunRecord.h"
#include "Services/Git/GitCommandRunner.h"

#include <QString>

// A commit that git finished on the recovery branch after the program that started `git commit`
// had ended: git runs in a process group of its own, so killing the program during a slow hook
// leaves git to finish. The record never learnt of that commit. It is the run's own when the run
// was committing and it is the commit the record says was under way: its one parent is the run's
// last commit (or the start commit) and it carries that commit's message (as git tidied it, perhaps
// with trailers that a hook added after it). A run that commits the index as staged before the
// files makes two such commits, one after the other.
namespace InterruptedCommit {

// What a commit of the run holds; `unanswered` when git could not show the commit (a failed
// query, which tells nothing).
enum class Holding { notTheRuns, stagedVersions, files, unanswered };

Holding of(const GitCommandRunner& git, const CleanupRunRecord& record, const QString& commit);

// A commit message as git stores one made with `--message`: trailing white space of each line,
// leading and trailing blank lines and repeated blank lines dropped.
QString tidied(const QString& message);

} // namespace InterruptedCommit
