// Interrupted runs: looks for the admin folder the worktree's ".git" file names and compares its entries.
#include "Services/Cleanup/Interrupted/UntouchedByRemoval.h"

#include "Services/Cleanup/Interrupted/WorktreeEntryStates.h"
#include "Services/Git/WorktreeIdentity.h"
#include "Shared/Foundation/FilePath.h"
#include "Shared/Foundation/PathBytes.h"
#include "Shared/Logging/Log.h"

#include <sys/stat.h>

namespace {

// The entries the record keeps beside it; absent (and logged, where they were kept) when there are none to read.
std::optional<WorktreeEntryStates> noted(const CleanupRunRecord& record, const CleanupRunRecordStore& records)
{
    // A failed read is logged and treated as absent, so `holds` falls back to the record's digest
    // and the other two functions give nothing.
    auto entries = records.entriesBeforeRemoval(record);
    if (!entries) {
        qCWarning(Log::cleanup).noquote() << QStringLiteral("The entries kept of the worktree %1 could not be read back: %2")
                                                 .arg(record.worktreePath, entries.error().description());
        return std::nullopt;
    }
    return std::move(*entries);
}

} // namespace

bool UntouchedByRemoval::adminFolderThere(const QString& worktree)
{
    const auto admin = WorktreeIdentity::adminFolderNamedIn(worktree);
    struct stat folder {};
    struct stat head {};
    // `stat` follows a link for the admin folder itself, while `lstat` on HEAD counts a HEAD that
    // is a link as present even where its target is missing.
    return admin && ::stat(PathBytes::encode(*admin).constData(), &folder) == 0 && S_ISDIR(folder.st_mode)
        && ::lstat(PathBytes::encode(FilePath::appending(*admin, QStringLiteral("HEAD"))).constData(), &head) == 0;
}

bool UntouchedByRemoval::holds(const CleanupRunRecord& record, const CleanupRunRecordStore& records)
{
    if (!record.entriesBeforeRemoval || !adminFolderThere(record.worktreePath))
        return false;
    const auto now = WorktreeEntryStates::take(record.worktreePath);
    if (!now)
        return false;
    // With the entries read back, files added or changed since still count as whole; only an entry
    // missing or of another type fails.
    if (const auto before = noted(record, records))
        return before->noneGoneFrom(*now);
    // The digest fallback is stricter: any added, removed or changed entry makes the digests
    // differ, so the worktree is not taken as whole.
    return now->digest() == record.entriesBeforeRemoval;
}

std::optional<QStringList> UntouchedByRemoval::goneEntries(const CleanupRunRecord& record, const CleanupRunRecordStore& records)
{
    if (!record.entriesBeforeRemoval)
        return std::nullopt;
    const auto before = noted(record, records);
    // The worktree is read only when entries were read back; otherwise `now` stays absent and the
    // function returns before `before` is used.
    const auto now = before ? WorktreeEntryStates::take(record.worktreePath) : std::nullopt;
    if (!now)
        return std::nullopt;
    return before->goneFrom(*now);
}

PutBackNote::ChangedAfterStop UntouchedByRemoval::changedAfterStop(const CleanupRunRecord& record,
                                                                   const CleanupRunRecordStore& records)
{
    auto before = noted(record, records);
    if (!before)
        return {};
    // The entries and path are captured by value, so the returned callable does not depend on
    // `record` or `records` staying alive.
    return [before = std::move(*before), worktree = record.worktreePath](const QString& path) {
        return before.changedSince(worktree, path);
    };
}
