// Cleanup run: what a failed push of the recovery branch says, sorted as git's words tell.
#pragma once

#include "Services/Git/GitCommandRunner.h"
#include "Services/Git/PushAddresses.h"
#include "Shared/Errors/Failure.h"

#include <optional>

// A push fails in two ways that want different things of the user. The remote may refuse the
// update itself (not a fast-forward, a hook or a protected branch declined it): the push was
// rejected, and git's words say by whom. Or git never came to the update: the sign-in was refused
// or missing, the key refused, the host not found or silent, no repository there; these are told
// as the remote questions tell them (`RemoteFailure`), with what to do and git's words.
namespace PushFailure {

// The failure that `pushed`, a push to `addresses`' remote run in `directory`, tells; nothing
// when it went through. A cancellation or a git that could not start is passed on as it is; a push
// the program's own limit ended is a pushFailed that names the limit.
std::optional<Failure> of(const Result<CommandResult>& pushed, const PushAddresses& addresses, const GitCommandRunner& git,
                          const QString& directory);

} // namespace PushFailure
