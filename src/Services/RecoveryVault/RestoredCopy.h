// Recovery Vault: what a restore made at the chosen place, and the sentence that tells the user.
#pragma once

#include "Models/RecoveryVaultEntry.h"
#include "Shared/Errors/Failure.h"

#include <QString>

#include <optional>
#include <vector>

// What a restore made. A file or folder is a copy; a link the vault kept is made as a link that
// leads where it led. A link that led to a place within its worktree keeps leading to that place
// relative to itself (an absolute text, or one that leaves the worktree and names it again, becomes
// the relative one), so the worktree's own links travel with it into a new checkout. Any other
// link keeps its own text wherever that text still leads to the same place (its own folder, or one
// as deep beside it), else gets the whole path of the place it led to from its own folder, since a
// relative text read from another folder leads somewhere else or nowhere.
struct RestoredCopy {
    // The text of the link the restore made; absent when it made a copy of a file or folder.
    std::optional<QString> linkText;
    // The kept link's own text where the restored link holds another.
    std::optional<QString> keptLinkText;
    // A relative link whose own folder is not known (a copy of unknown origin): it holds its own
    // text, which may lead elsewhere from the chosen place.
    bool originUnknown = false;
    // For a link that led within its worktree, where it leads from the chosen place.
    std::optional<QString> leadsWithin;
    // Where the link leads, when nothing is there now.
    std::optional<QString> missingTarget;
    // When nothing is there now: what the link led to in its worktree, where the vault keeps it
    // (relative to that worktree).
    std::optional<QString> keptInVault;

    // Makes at `destination` (absolute, standardized, nothing there) the link that leads where the
    // link `entry` kept, whose text is `keptText`, led; `vault` (every entry the vault holds) tells
    // whether the vault keeps what it led to. Fails when something is there (EEXIST) or the link
    // cannot be made.
    static Result<RestoredCopy> link(const RecoveryVaultEntry& entry, const QString& keptText, const QString& destination,
                                     const std::vector<RecoveryVaultEntry>& vault);

    // What the window says of a restore of the file `relativePath` to `destination`.
    QString sentence(const QString& relativePath, const QString& destination) const;
};
