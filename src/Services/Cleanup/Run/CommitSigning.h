// Cleanup run: tells a commit git could not sign, with the setting and key to check.
#pragma once

#include "Services/Git/GitCommandRunner.h"

#include <QString>

#include <optional>

// A preservation commit git could not sign. Git signs it when the user's settings say so
// (`commit.gpgsign`), as the user's own `git commit` would; an SSH key (`gpg.format` ssh) that
// fails says so in words of ssh-keygen's, naming neither gpg nor signing.
namespace CommitSigning {

// For a failed `git commit` in `worktree` whose error output is `errorOutput`: when signing
// failed, git's words and what to check (the setting that asks for signing, the key it names);
// absent for any other failure. Asks `git config` only when the output could be a signing failure.
std::optional<QString> failureText(const GitCommandRunner& git, const QString& worktree, const QString& errorOutput);

} // namespace CommitSigning
