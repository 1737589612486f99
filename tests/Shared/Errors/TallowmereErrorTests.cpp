/*
 * Pins every TallowmereError case to its exact description and recovery suggestion, and checks
 * that the table reaches every alternative of the error's variant. It also checks that equality
 * compares both the case and all of its fields. Failure wraps either a TallowmereError or a
 * PlatformError behind one description and a cancellation check.
 */
#include "Shared/Errors/Failure.h"
#include "Shared/Errors/TallowmereError.h"
#include "Shared/Formatting/ByteFormatting.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// One expected pair of texts per constructed error; a nullopt suggestion means the case offers
// none.
struct TextCase {
    TallowmereError error;
    QString description;
    std::optional<QString> suggestion;
};

std::vector<TextCase> allCases()
{
    using E = TallowmereError;
    // Two 40-character hexadecimal ids, so the expected text shows remoteBranchCollision cutting
    // each to its first seven characters.
    const QString sha40a = "0123456789abcdef0123456789abcdef01234567";
    const QString sha40b = "fedcba9876543210fedcba9876543210fedcba98";
    // Some cases repeat to pin a formatting rule. commandTimedOut shows whole seconds, so 2.9
    // becomes 2. worktreeLocked adds its reason only when one is present and non-empty.
    // remoteBranchCollision keeps ids shorter than seven characters whole.
    // insufficientTemporaryStorage shows a negative free amount as zero.
    return {
        {E::gitHubCLINotAuthenticated("github.com"), "The GitHub CLI is not signed in to github.com.", "Run: gh auth login --hostname github.com"},
        {E::unsupportedRemote("file:///x"), "This repository uses a remote Tallowmere cannot work with: file:///x",
         "Preservation requires a writable Git remote. You can still review this worktree manually."},
        {E::permissionDenied("/p"), "Tallowmere is not allowed to read /p.",
         "Grant access to /p, or remove it from Watched Folders."},
        {E::pathMissing("/p"), "/p no longer exists.", "Remove the stale entry or pick the folder again."},
        {E::stalePath("/p"), "/p moved or was deleted since the last scan.", "Remove the stale entry or pick the folder again."},
        {E::commandTimedOut("git status", 20.0), "git status did not finish within 20 seconds.",
         "Retry. If it keeps happening, the repository may be very large or the remote unreachable."},
        {E::commandTimedOut("git status", 2.9), "git status did not finish within 2 seconds.",
         "Retry. If it keeps happening, the repository may be very large or the remote unreachable."},
        {E::commandFailed("git push", -1, "boom"), "git push failed with exit code -1. boom",
         "Open the repository in Terminal and check its state."},
        {E::repositoryUnreadable("/r", "bad"), "The Git repository at /r could not be read. bad",
         "Open the repository in Terminal and check its state."},
        {E::worktreeLocked("/w", std::nullopt), "The worktree at /w is locked.", "Unlock it with: git worktree unlock <path>"},
        {E::worktreeLocked("/w", QString()), "The worktree at /w is locked.", "Unlock it with: git worktree unlock <path>"},
        {E::worktreeLocked("/w", "agent busy"), "The worktree at /w is locked: agent busy", "Unlock it with: git worktree unlock <path>"},
        {E::worktreeActive("/w", "Files changed recently."), "The worktree at /w looks active. Files changed recently.",
         "Close the editor, terminal, or agent using it and refresh."},
        {E::worktreeChangedAfterReview("/w"), "The worktree at /w changed after you reviewed it.",
         "Review the worktree again. Tallowmere stopped before touching anything."},
        {E::unresolvedConflicts("/w"), "The worktree at /w has unresolved merge conflicts.",
         "Resolve the conflicts, or finish the merge, then refresh."},
        {E::operationInProgress("/w", "rebase"), "A rebase is in progress at /w.", "Finish or abort the operation in Terminal first."},
        {E::commitHookFailed("hook said no"), "A commit hook stopped the preservation commit. hook said no",
         "Fix the hook, or commit manually. Tallowmere never bypasses hooks."},
        {E::commitSigningFailed("no key"), "Commit signing failed. no key", "Check your signing key configuration, then retry."},
        {E::pushRejected("non-fast-forward"), "The push was rejected. non-fast-forward",
         "Pull or choose a different recovery branch name. Tallowmere never force-pushes."},
        {E::pushFailed("the remote origin refused the sign-in."), "The push failed: the remote origin refused the sign-in.",
         "Nothing was deleted. Check your access to the remote, then retry."},
        {E::remoteBranchCollision("b", sha40a, sha40b), "The remote branch b points at 0123456 but the local commit is fedcba9.",
         "Choose a different recovery branch name."},
        {E::remoteBranchCollision("b", "abc", "de"), "The remote branch b points at abc but the local commit is de.",
         "Choose a different recovery branch name."},
        {E::remoteVerificationFailed("tallowmere/x"), "Tallowmere could not confirm that tallowmere/x exists on the remote.",
         "Nothing was deleted. Check network access and retry."},
        {E::pullRequestCreationFailed("nope"), "The draft pull request could not be created. nope",
         "Your work is already pushed. Open the branch on GitHub and create the PR manually."},
        {E::worktreeRemovalFailed("/w", "dirty"), "Git refused to remove the worktree at /w. dirty",
         "Nothing was deleted. Inspect it manually, then run: git worktree remove /w"},
        {E::insufficientTemporaryStorage(2000, -5),
         "Preserving local files needs " + ByteFormatting::string(2000) + " but only " + ByteFormatting::string(0) + " is free.",
         "Free some space, or deselect large local-only files."},
        {E::recoveryVaultFailure("disk"), "The Recovery Vault could not store the files. disk",
         "Nothing was deleted. Check that Tallowmere's data folder is writable."},
        {E::gitNotInstalled(), "Git was not found on this computer.", "Install it with: sudo apt install git"},
        {E::gitHubCLINotInstalled(), "The GitHub CLI (gh) was not found.",
         QString::fromUtf8("Install it with: sudo apt install gh \xE2\x80\x94 or set a custom path in Integrations.")},
        {E::offline(), "Tallowmere could not reach the network.", "Reconnect and refresh. Local scanning keeps working offline."},
        {E::nothingToCommit(), "There was nothing to preserve.", "This worktree may already be safe to clean."},
        {E::notificationPermissionDenied(), "Notifications are turned off for Tallowmere.",
         "Turn notifications on in your desktop's notification settings, or start a notification server if none is running."},
        {E::cancelled(), "The operation was cancelled.", std::nullopt},
        {E::recoveryVaultRestoreFailed("config/.env", "The stored copy is missing."),
         "config/.env could not be restored. The stored copy is missing.",
         "The copy stays in the Recovery Vault. Restore it again to another place."},
    };
}

TEST(TallowmereError, EveryCaseHasItsExactTexts)
{
    std::set<std::size_t> coveredCases;
    for (const auto& entry : allCases()) {
        // Labels any failure with the expected description, since the cases carry no names.
        SCOPED_TRACE(entry.description.toStdString());
        EXPECT_EQ(entry.error.errorDescription(), entry.description);
        EXPECT_EQ(entry.error.recoverySuggestion(), entry.suggestion);
        // The variant index identifies the case, so entries that repeat a case to test formatting
        // do not add to the set.
        coveredCases.insert(entry.error.value().index());
    }
    // The first check fails when any alternative has no entry, and the fixed 30 fails when an
    // alternative is added or removed, so the table and the count must change together.
    EXPECT_EQ(coveredCases.size(), std::variant_size_v<TallowmereError::Case>);
    EXPECT_EQ(std::variant_size_v<TallowmereError::Case>, 30u);
}

TEST(TallowmereError, EqualityComparesCaseAndEveryField)
{
    using E = TallowmereError;
    EXPECT_EQ(E::commandFailed("git", 1, "a"), E::commandFailed("git", 1, "a"));
    EXPECT_NE(E::commandFailed("git", 1, "a"), E::commandFailed("git", 1, "b"));
    EXPECT_NE(E::pathMissing("/a"), E::stalePath("/a"));
    EXPECT_EQ(E::worktreeLocked("/w", std::nullopt), E::worktreeLocked("/w", std::nullopt));
    // An absent reason and an empty one give the same text but compare unequal, because the
    // optional itself is compared.
    EXPECT_NE(E::worktreeLocked("/w", std::nullopt), E::worktreeLocked("/w", QString()));
    // The int 20 converts to the double 20.0, so both hold the same value.
    EXPECT_EQ(E::commandTimedOut("git", 20), E::commandTimedOut("git", 20.0));
}

TEST(Failure, DescribesEitherKindAndRecognisesCancellation)
{
    // Both error kinds convert implicitly to Failure.
    const Failure ours = TallowmereError::pathMissing("/gone");
    const Failure platform = PlatformError::fileSystem("Disk full");
    EXPECT_EQ(ours.description(), "/gone no longer exists.");
    // A platform error is described by its own message, unchanged.
    EXPECT_EQ(platform.description(), "Disk full");
    EXPECT_TRUE(ours.is<TallowmereError::PathMissing>());
    EXPECT_FALSE(platform.is<TallowmereError::PathMissing>());

    // Both the dedicated constructor and a wrapped cancelled() case count as cancellation.
    EXPECT_TRUE(Failure::cancellation().isCancellation());
    EXPECT_TRUE(Failure(TallowmereError::cancelled()).isCancellation());
    EXPECT_FALSE(ours.isCancellation());
}

} // namespace
