// Recovery Vault: the calls the cleanup engine and the application model make of the vault.
#pragma once

#include "Models/IgnoredEntry.h"
#include "Models/RecoveryVaultEntry.h"
#include "Services/RecoveryVault/RestoredCopy.h"
#include "Shared/Errors/Failure.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <vector>

// The Recovery Vault as the cleanup engine and the application model use it: copies of local-only
// files kept in the application's folder after their worktree is removed, each restorable to a
// place the user chooses, or deletable. Blocking calls, safe from any thread.
class RecoveryVaultServicing {
public:
    virtual ~RecoveryVaultServicing() = default;

    // Every entry, in the order archived.
    virtual std::vector<RecoveryVaultEntry> entries() = 0;
    // Copies `files`, found relative to the worktree folder `from`, into the vault folder of
    // `receiptID`, indexes them and returns exactly the entries added (files no longer there are
    // left out). A folder among them stands for every file beneath it, each an entry of its own. A
    // link is kept as the link it is, wherever it leads, never what it points to. A retention of
    // less than one day gives entries without an expiry.
    virtual Result<std::vector<RecoveryVaultEntry>> archive(const QList<IgnoredEntry>& files, const QString& from,
                                                            const QString& repositoryName, const QUuid& receiptID,
                                                            int retentionDays) = 0;
    // Deletes the stored copy (a copy already gone is fine) and drops the entry from the index.
    virtual Result<void> remove(const RecoveryVaultEntry& entry) = 0;
    // Copies the stored copy to `to`, the absolute path of the new file, with the file's recorded
    // permissions (0600 when none were recorded); a link is made as a link that leads where it led
    // (see RestoredCopy). Never replaces anything there. The entry stays in the vault. Says what it
    // made; fails with `recoveryVaultRestoreFailed`.
    virtual Result<RestoredCopy> restore(const RecoveryVaultEntry& entry, const QString& to) = 0;
};
