// Build output: one rebuildable developer folder offered for removal, with its texts.
#pragma once

#include "Shared/Foundation/FileIdentity.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// One rebuildable developer folder offered for removal, with the texts that tell the user what it
// is, why removing it loses no work and what recreates it. A plain value: lists hold copies and
// nothing refers back to the provider that found it except `providerID`.
struct CleanupCandidate {
    // The folder's path.
    QString path;
    // The `id` of the provider that found it.
    QString providerID;
    // The folder's name.
    QString title;
    QString whatItIs;
    QString whySafe;
    // What recreates the folder: a command, or the next build or run.
    std::optional<QString> rebuiltBy;
    // As the directory scanner measured it; 0 when measuring failed.
    qint64 sizeBytes = 0;
    // The folder's content modification date (UTC); absent when it could not be read.
    std::optional<QDateTime> modifiedAt;
    // Whether a removal can be undone (it moves the folder to the Trash).
    bool removalIsRecoverable = true;
    // The folder's device and inode when it was found: a removal moves only that folder, never
    // another one put at its path since. Absent for a candidate no discovery made.
    std::optional<FileIdentity> identity;

    // Candidates are selected and dropped by path, whatever their other fields hold.
    QString id() const { return path; }

    bool operator==(const CleanupCandidate&) const = default;

    // Largest first; candidates of equal size keep their order.
    static void sortLargestFirst(std::vector<CleanupCandidate>& candidates);
};
