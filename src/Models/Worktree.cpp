/*
 * Derives a worktree's identity, branch label and filtered lists of its ignored and untracked
 * entries from fields an inspection filled in; nothing here changes the worktree.
 */
#include "Models/Worktree.h"

#include "Shared/Foundation/StandardizedPath.h"

#include <QSet>

namespace {

// Keeps matching entries in their original order.
QList<IgnoredEntry> entriesOfClass(const QList<IgnoredEntry>& entries, IgnoredEntryClass entryClass)
{
    QList<IgnoredEntry> matching;
    for (const IgnoredEntry& entry : entries)
        if (entry.classification == entryClass)
            matching.append(entry);
    return matching;
}

} // namespace

QString Worktree::id() const
{
    return StandardizedPath::of(path);
}

QString Worktree::displayBranch() const
{
    if (branch && !branch->isEmpty())
        return *branch;
    // A detached head shows its first seven SHA characters, e.g. "detached at 1a2b3c4"; a detached
    // head with no SHA falls through to bare or unknown.
    if (isDetached && headSHA)
        return QStringLiteral("detached at ") + headSHA->left(7);
    if (isBare)
        return QStringLiteral("bare");
    return QStringLiteral("unknown");
}

QList<IgnoredEntry> Worktree::sensitiveIgnoredEntries() const
{
    return entriesOfClass(ignoredEntries, IgnoredEntryClass::sensitive);
}

QStringList Worktree::committableUntrackedPaths() const
{
    // A set keeps each membership test cheap; matching is by exact relative path text, so both
    // lists must spell a path alike.
    QSet<QString> sensitive;
    for (const IgnoredEntry& entry : sensitiveUntrackedEntries)
        sensitive.insert(entry.relativePath);
    QStringList paths;
    for (const QString& path : status.untrackedPaths) {
        if (!sensitive.contains(path))
            paths.append(path);
    }
    return paths;
}

QList<IgnoredEntry> Worktree::rebuildableIgnoredEntries() const
{
    return entriesOfClass(ignoredEntries, IgnoredEntryClass::rebuildable);
}

QList<IgnoredEntry> Worktree::unknownIgnoredEntries() const
{
    return entriesOfClass(ignoredEntries, IgnoredEntryClass::unknown);
}
