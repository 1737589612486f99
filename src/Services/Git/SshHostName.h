// Running git: the host ssh's own configuration names for a remote's ssh host, as `ssh -G` prints it.
#pragma once

#include "Services/Process/ProcessRunning.h"

#include <QString>

#include <optional>
#include <stop_token>

// A remote's ssh address may name an alias of the user's ssh configuration ("Host gh-work" with
// "HostName github.com", a second account's key) that ssh, and gh after it, take for another host.
// `ssh -G <host>` prints the configuration ssh would use for the host, its "hostname" among it,
// without connecting: as gh resolves a remote's host. It reads the user's and the system's ssh
// configuration only (no repository names what runs: git's core.sshCommand is not used), and runs
// no program unless that configuration has one run for the host (`Match exec`), which the push to
// the same host runs as well.
//
// The host comes from a repository's address, which is outside input: only a name made of letters,
// digits, ".", "-" and "_", not beginning with "-", is handed to ssh, and after "--", so it is never
// read as an option nor carries ssh's "%" tokens into a command of the configuration's.
namespace SshHostName {

// Whether `host` may be handed to ssh.
bool isPlainHost(const QString& host);

// The host name ssh's configuration gives `host` (as ssh prints it: in lower case; `host` itself
// where no alias names another); absent where `host` is not plain, ssh is not found on the PATH,
// or it fails or prints no host name.
std::optional<QString> resolved(ProcessRunning& runner, const QString& host, std::stop_token stop = {});

} // namespace SshHostName
