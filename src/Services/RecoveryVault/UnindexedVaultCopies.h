// Recovery Vault: copies its index does not name, listed as entries of unknown origin.
#pragma once

#include "Models/RecoveryVaultEntry.h"

#include <QString>

#include <vector>

// The copies in the Recovery Vault folder that no entry of its index names: the index could not be
// read and was set aside, or a run ended between a copy and its entry. Each is listed as an entry
// of unknown origin, so it can be restored or deleted like any other rather than sit there unseen:
// its identifier is derived from where it is stored (the same in every listing), the run folder it
// lies in gives its receipt identifier when that folder is named by one, its path inside that folder
// is its relative path, its size and modification date are the copy's own, and so is its archiving
// time (the copy was made then). It has no worktree, no repository name, no recorded permissions
// (a restore makes it private) and never expires.
namespace UnindexedVaultCopies {

// Shown in place of a repository name.
inline const QString unknownOrigin = QStringLiteral("Unknown origin");

// Every file and link beneath `vaultDirectory` (links are not followed) that no entry of `indexed`
// stores, itself or as part of a folder it stores, in path order. Nothing when the folder does not
// exist.
std::vector<RecoveryVaultEntry> find(const QString& vaultDirectory, const std::vector<RecoveryVaultEntry>& indexed);

} // namespace UnindexedVaultCopies
