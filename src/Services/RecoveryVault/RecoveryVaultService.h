// Recovery Vault: the copies on disk under "Recovery" and their index: archive, restore, delete.
#pragma once

#include "Persistence/JsonFileStore.h"
#include "Services/RecoveryVault/RecoveryVaultServicing.h"
#include "Services/Storage/VolumeCapacityReading.h"
#include "Shared/Foundation/Clock.h"

#include <memory>
#include <mutex>

// The Recovery Vault on disk: the copies live in the "Recovery" folder of the application's
// folder, one subfolder per archiving call named by its receipt identifier, each file under its
// path relative to the worktree; "recovery-vault.json" beside that folder indexes them. A folder
// given to archive is archived file by file: each file beneath it gets its own copy and entry,
// under the limit and the free-space check like any other.
//
// The copies are private to the user (folders 0700, files 0600); the index records each file's own
// size and its permission bits, which a restore gives back. A link is kept as the link it is,
// wherever it leads (the index names its text), and restored as a link that leads where it led
// (see `restore`). Nothing is ever copied into, or deleted from, a
// place whose resolved path lies outside the vault folder, nothing is read from outside the
// worktree, and a restore never replaces an existing file. Every failed restore
// is a `recoveryVaultRestoreFailed` naming the file and the reason.
// Archive, remove and restore run one at a time.
class RecoveryVaultService final : public RecoveryVaultServicing {
public:
    static constexpr auto indexFileName = "recovery-vault.json";

    // `options` places the application's folder and gives the clock (tests pass their own);
    // `capacity` reads the free space of the volume (the system's figures unless given).
    explicit RecoveryVaultService(qint64 maximumFileBytes, JsonFileStoreOptions options = {},
                                  std::shared_ptr<VolumeCapacityReading> capacity = nullptr);

    std::vector<RecoveryVaultEntry> entries() override;
    // What the window lists: the indexed entries, then the copies the index does not name, as
    // entries of unknown origin (see UnindexedVaultCopies), which `remove` and `restore` take too.
    std::vector<RecoveryVaultEntry> entriesAndUnindexedCopies();
    Result<std::vector<RecoveryVaultEntry>> archive(const QList<IgnoredEntry>& files, const QString& from,
                                                    const QString& repositoryName, const QUuid& receiptID,
                                                    int retentionDays) override;
    Result<void> remove(const RecoveryVaultEntry& entry) override;
    Result<RestoredCopy> restore(const RecoveryVaultEntry& entry, const QString& to) override;

    // The largest size one archived file may have; a file of exactly this size is accepted.
    qint64 maximumFileBytes() const { return m_maximumFileBytes; }
    // The "Recovery" folder.
    const QString& vaultDirectory() const { return m_vaultDirectory; }

private:
    // Archiving needs twice the bytes it stores free on the volume, so the vault never fills the
    // disk it is meant to relieve. Passes when the free space cannot be read.
    Result<void> verifySpace(qint64 bytes) const;
    // Creates the vault folder (0700) when missing and returns where it resolves to.
    Result<QString> resolvedVaultDirectory() const;
    // Copies one file of an archiving call as it is, a link as the link; absent when there was
    // nothing to copy.
    Result<std::optional<QString>> archiveFile(const IgnoredEntry& file, const QString& worktree, const QString& callFolder,
                                               const QString& resolvedVault) const;

    JsonFileStore<std::vector<RecoveryVaultEntry>> m_index;
    const QString m_applicationDirectory;
    const QString m_vaultDirectory;
    const qint64 m_maximumFileBytes;
    const std::shared_ptr<Clock> m_clock;
    const std::shared_ptr<VolumeCapacityReading> m_capacity;
    std::mutex m_mutex;
};
