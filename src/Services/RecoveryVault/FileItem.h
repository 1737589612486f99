// Recovery Vault: single files, folders and links handled as themselves, never through a link.
#pragma once

#include "Shared/Errors/Failure.h"

#include <QString>

// Single file-system items (a file, a folder with its content, or a link) as the Recovery Vault
// handles them: a link is always the link itself, never what it points to.
namespace FileItem {

// True when anything is at `path`, a dangling link included.
bool exists(const QString& path);

// Deletes the item at `path`, a folder with everything in it; links inside are removed, not
// followed. Nothing there is success.
Result<void> remove(const QString& path);

// Creates `path` and its missing parents beneath `base`, which must exist, as folders only the
// owner may enter (0700). A component that is already there must be a real folder: a link or a
// file in the way fails the call, so nothing is ever created through a link.
Result<void> makePrivateFolders(const QString& base, const QString& path);

// Removes the folder at `path` and every folder beneath it that holds no file or link, deepest
// first. Never removes anything else, never follows a link, and fails silently.
void removeEmptyFolders(const QString& path);

// A file-system failure with the system's text for `error`: "<what> <path>: <reason>".
Failure failure(const QString& what, const QString& path, int error);

} // namespace FileItem
