#pragma once

#include "Shared/Errors/Failure.h"

#include <QString>

// Moves files and folders to the user's Trash (the freedesktop Trash: the home Trash in the
// user's data folder, or the Trash at the top of another volume). This is how developer files
// are removed: they are never deleted outright.
namespace TrashMover {

// Moves the item at `path` (a symbolic link itself, not what it points to) to the Trash and
// returns where it now lies. Succeeds only when the item has left `path` and lies in a Trash;
// any other outcome is a file-system failure and, wherever possible, leaves the item in place.
Result<QString> moveToTrash(const QString& path);

} // namespace TrashMover
