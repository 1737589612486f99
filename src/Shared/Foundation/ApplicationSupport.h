#pragma once

#include "Shared/Errors/Failure.h"

#include <QString>

// The application's own folder: every record kept between runs (apart from the settings) is a JSON
// document there, and the Recovery Vault keeps its copies beneath it.
namespace ApplicationSupport {

// "Tallowmere" in the user's data folder ($XDG_DATA_HOME, else ~/.local/share). Computed on each
// use; reading it creates nothing.
QString directory();
// The "Recovery" folder inside `directory()`.
QString recoveryVaultDirectory();
// Creates the folder and any missing parents; an existing folder is success. Returns `path`.
Result<QString> ensureDirectory(const QString& path);

} // namespace ApplicationSupport
