// Recovery Vault: copies readable by their owner only from the moment they are created.
#pragma once

#include "Shared/Errors/Failure.h"

#include <QString>

// Copies kept away from other users: the Recovery Vault holds keys and local settings, so every
// copied file is readable by its owner only (0600) and every copied folder enterable by its owner
// only (0700), from the moment it is created.
namespace PrivateFileCopy {

// Copies the file, folder (with its content) or link at `source` to `destination`, keeping
// modification dates. `destination` must not exist: the copy is created exclusively, so it never
// replaces anything, even something that appears while the copy runs.
// Inside a folder, links are copied as links (never followed, so nothing outside the folder is
// read) and sockets, pipes and devices are left out (they hold no content); a `source` that is
// itself one of those fails. A failed copy leaves nothing of itself behind.
Result<void> copy(const QString& source, const QString& destination);

} // namespace PrivateFileCopy
