// Recovery Vault: walks the vault folder for unnamed copies and derives each one's identifier.
#include "Services/RecoveryVault/UnindexedVaultCopies.h"

#include "Shared/Foundation/FileModificationDate.h"
#include "Shared/Foundation/PathBytes.h"
#include "Shared/Foundation/StandardizedPath.h"

#include <QSet>
#include <QUuid>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace {

// Names the identifiers of copies of unknown origin, so each one's identifier follows from where
// it is stored.
const QUuid unindexedCopyNamespace(QStringLiteral("{5b0f3c1e-8a57-4d0e-9a63-2f1d7c4e9b20}"));

// Appends every file and link beneath `folder`, by its path below the vault (`relative` is the
// folder's), in name order; folders are entered without following links.
void collect(const QString& folder, const QString& relative, QList<QPair<QString, struct stat>>& found)
{
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(PathBytes::encode(folder).constData()), ::closedir);
    if (!listing)
        return;
    QList<QByteArray> names;
    while (const dirent* child = ::readdir(listing.get())) {
        const QByteArray name(child->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    std::sort(names.begin(), names.end());
    for (const QByteArray& name : names) {
        const QString childPath = folder + QLatin1Char('/') + PathBytes::decode(name);
        const QString childRelative = relative.isEmpty() ? PathBytes::decode(name) : relative + QLatin1Char('/') + PathBytes::decode(name);
        struct stat status {};
        if (::lstat(PathBytes::encode(childPath).constData(), &status) != 0)
            continue;
        if (S_ISDIR(status.st_mode))
            collect(childPath, childRelative, found);
        else if (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode))
            found.append({childRelative, status});
    }
}

} // namespace

namespace UnindexedVaultCopies {

std::vector<RecoveryVaultEntry> find(const QString& vaultDirectory, const std::vector<RecoveryVaultEntry>& indexed)
{
    const QString vault = StandardizedPath::of(vaultDirectory);
    QSet<QString> stored;
    for (const RecoveryVaultEntry& entry : indexed)
        stored.insert(StandardizedPath::of(entry.storedPath));

    QList<QPair<QString, struct stat>> found;
    collect(vault, {}, found);
    std::vector<RecoveryVaultEntry> entries;
    for (const auto& [relative, status] : found) {
        const QString path = vault + QLatin1Char('/') + relative;
        // An entry may store a whole folder: what lies beneath it is its.
        const QStringList holders = StandardizedPath::selfAndAncestors(path);
        if (std::ranges::any_of(holders, [&](const QString& holder) { return stored.contains(holder); }))
            continue;
        // A copy lies in the folder of the run that made it, named by the run's receipt.
        const QString runFolder = relative.section(QLatin1Char('/'), 0, 0);
        const QUuid receiptID = relative.contains(QLatin1Char('/')) ? QUuid::fromString(runFolder) : QUuid();
        const QString inRun = receiptID.isNull() ? relative : relative.section(QLatin1Char('/'), 1);
        const QDateTime modified = FileModificationDate::of(status);
        entries.push_back(RecoveryVaultEntry{
            .schemaVersion = 1,
            .id = QUuid::createUuidV5(unindexedCopyNamespace, path),
            .receiptID = receiptID,
            .repositoryName = unknownOrigin,
            .originalWorktreePath = QString(),
            .relativePath = inRun,
            .storedPath = path,
            .sizeBytes = S_ISLNK(status.st_mode) ? 0 : qint64(status.st_size),
            .modifiedAt = modified.isValid() ? std::optional(modified) : std::nullopt,
            .reason = QStringLiteral("Found in the Recovery Vault folder but not in its index, so where it came from is not known."),
            .archivedAt = modified,
            .expiresAt = std::nullopt,
            .mode = std::nullopt,
        });
    }
    return entries;
}

} // namespace UnindexedVaultCopies
