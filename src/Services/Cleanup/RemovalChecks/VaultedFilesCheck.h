// Removal checks: whether the files the vault took still match its copies just before removal.
#pragma once

#include "Models/IgnoredEntry.h"
#include "Models/RecoveryVaultEntry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// The last look at what the Recovery Vault took from a worktree, just before git removes it: git
// deletes the worktree's files, so a file rewritten after its copy was made (a `.env` saved while
// the run pushed) would survive only in the version the vault holds.
//
// Each archived file is compared with its copy, byte for byte (a link, never followed, with its
// copy's text);
// each archived folder is listed again for files and links the vault has no copy of. Reads the
// files only; changes nothing.
namespace VaultedFilesCheck {

// The paths, relative to the worktree, of the archived files that differ from their copies (other
// bytes, another link target, no longer a file, unreadable, or a copy that is gone) and of files
// and links that appeared beneath an archived folder; sorted, empty when nothing changed. A file
// that is gone from the worktree loses nothing there and is not named. `archived` holds the
// entries the run's archiving returned, `filesToArchive` what it was given.
QStringList changedSinceArchived(const QString& worktree, const std::vector<RecoveryVaultEntry>& archived,
                                 const QList<IgnoredEntry>& filesToArchive);

} // namespace VaultedFilesCheck
