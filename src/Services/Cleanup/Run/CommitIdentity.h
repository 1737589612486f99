// Cleanup run: the advice for a commit git refused for want of a name and email.
#pragma once

#include <QString>

#include <optional>

// A commit git refused because it has no name or email to record as its author or committer.
namespace CommitIdentity {

// The commands that give git a name and an email for every repository of this user.
inline const QString setNameCommand = QStringLiteral("git config --global user.name \"Your Name\"");
inline const QString setEmailCommand = QStringLiteral("git config --global user.email \"you@example.com\"");

// For `git commit`'s error output: when git refused for want of an identity, what went wrong and
// how to set one, ending with git's own last line; absent for any other failure.
std::optional<QString> missingIdentityText(const QString& errorOutput);

} // namespace CommitIdentity
