// Git: how long a command that reaches a remote waits for the remote's host before it gives up.
#pragma once

#include "Services/Process/CommandInvocation.h"

#include <QString>

#include <optional>

// How long a command that reaches a remote waits for the remote's host to answer. Git itself waits
// as long as the system's connection attempts last (about two minutes for a host whose packets are
// dropped, a company host behind a VPN that is off), and says nothing meanwhile.
namespace RemoteConnection {

// Long enough for a slow network and a far host, short enough that a host that never answers costs
// seconds rather than minutes.
inline constexpr Seconds standardLimit{15};

// The ssh command git would run, with the limit added: GIT_SSH_COMMAND from `environment`, else
// `configured` (core.sshCommand as git reads it), else GIT_SSH, else "ssh", followed by
// "-o ConnectTimeout=<limit>" (whole seconds, at least one). The user's own command and options
// stay as they are; a ConnectTimeout of their own comes first and so wins. Absent where that
// command is not OpenSSH's ssh by its first word (plink, a wrapper script), whose options are
// not known: git then runs it unchanged.
std::optional<QString> limitedSshCommand(const EnvironmentMap& environment, const std::optional<QString>& configured,
                                         Seconds limit);

// Whether git reaches `url` (as `git ls-remote --get-url` prints it, rewritten by insteadOf) through
// its ssh command, by git's own rules: an ssh://, git+ssh:// or ssh+git:// address, or the short
// "host:path" form, where no slash comes before the first colon. A local path, another scheme and a
// remote helper's "<helper>::<address>" are not.
bool goesOverSsh(const QString& url);

// Adds the limit to the environment of a command that reaches a remote: GIT_SSH_COMMAND as above.
// An http(s) remote gets no limit here: git has none for the connection, and its low-speed limit
// would count a slow server's wait for its first answer as a silence (a busy forge answers the
// ref listing in half a minute). The question's own time limit bounds the wait, and the user's
// `http.lowSpeedLimit` and `http.lowSpeedTime` stand as they set them.
void limit(EnvironmentMap& environment, const std::optional<QString>& configuredSshCommand, Seconds limit);

} // namespace RemoteConnection
