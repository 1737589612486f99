// Cleanup run: what a failed push of the recovery branch says, sorted as git's words tell.
#pragma once

#include "Services/Git/GitCommandRunner.h"
#include "Services/Git/PushAddresses.h"
#include "Shared/Errors/Failure.h"

#include <optional>

// A push fails in three ways that want different things of the user. The remote may refuse the
// update itself (not a fast-forward, a hook or a protected branch declined it): the push was
// rejected, and git's words say by whom. The repository's own pre-push hook may stop it before
// anything is sent: the text says so, with what the hook printed. Or the push failed at the remote
// or on the way to it: the sign-in was refused or missing, the key refused, the host not found or
// silent, no repository there, or, once git was sending, the server answered with an HTTP error
// status (a proxy that takes no push that large) or the connection ended; these are told as the
// remote questions tell them (`RemoteFailure`), with what to do and git's words.
//
// Sorted by what git itself tells, never by a hook's words: git ends a push it could not connect
// for with 128, and one a hook or the remote refused with 1; the remote's refusal lists the refs it
// refused ("! [rejected]", "! [remote rejected]"). Git runs the hook after the remote's first
// answer and before it sends anything, and its progress ("Enumerating objects", "Total"), which the
// push asks for, begins only once the hook let the push go. An exit of 1 that lists no refused ref
// and shows no progress, in a repository with a pre-push hook git would run (`PrePushHook`), is the
// hook's; what failed once git was sending is told with git's own lines from then on, never the
// hook's words printed before them.
namespace PushFailure {

// The failure that `pushed`, a push to `addresses`' remote run in `directory` with "--progress",
// tells from git's whole error output; nothing when it went through. A cancellation or a git that
// could not start is passed on as it is; a push the program's own limit ended is a pushFailed that
// names the limit, and, where git had sent nothing by then (`writtenBeforeTheLimit`: what it had
// written to its standard error, where that was watched), the pre-push hook as what may have kept it.
std::optional<Failure> of(const Result<CommandResult>& pushed, const QByteArray& writtenBeforeTheLimit,
                          const PushAddresses& addresses, const GitCommandRunner& git, const QString& directory);

} // namespace PushFailure
