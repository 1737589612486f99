// Git: whether a credential helper may have kept git waiting for the user's sign-in.
#pragma once

#include "Services/Git/GitCommandRunner.h"
#include "Services/Git/RemoteFailure.h"

#include <QString>

#include <optional>

// A credential helper git asks for a sign-in may wait on the user (a keyring to unlock, a PIN to
// enter) with nothing on the screen that the program could show; ended by the program's own time
// limit, git says nothing of it. Told from the settings alone: reading them runs nothing.
namespace SignInWait {

// Whether git asks a credential helper for a sign-in at `url`: an http(s) address (ssh signs in
// with keys, not helpers) for which `credential.helper`, or its form for a matching address, names
// one.
bool helperAsked(const GitCommandRunner& git, const QString& directory, const QString& url);

// Where `failure` is the program's own time limit ending git at `url`, notes whether a helper may
// have been waiting.
void note(std::optional<RemoteFailure>& failure, const GitCommandRunner& git, const QString& directory, const QString& url);

} // namespace SignInWait
