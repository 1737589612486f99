// Cleanup run: tells a commit git could not write to the repository, in git's words.
#pragma once

#include <QString>

#include <optional>

// A preservation commit that failed because git could not write to the repository: its object
// folder (or a folder beneath it) not writable by this user, as a `sudo git` leaves it, a disk
// that is full, a file git could not create. Git then also says "failed to write commit object",
// whatever signs the commit: such a failure is told for what it is, never as one of signing.
namespace CommitWriteFailure {

// For a failed `git commit`'s error output: what git could not write, with git's words and what
// to do; absent when git's words name no such failure.
std::optional<QString> text(const QString& errorOutput);

} // namespace CommitWriteFailure
