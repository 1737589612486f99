#pragma once

#include "Models/CleanupReceipt.h"
#include "Models/Worktree.h"
#include "Services/Cleanup/CleanupPlan.h"
#include "Services/Cleanup/Run/CleanupPreflightReport.h"

#include <QString>
#include <QVariantList>

// The texts of the cleanup review sheet, chosen from the reviewed worktree, the preflight and the
// receipt, so the panes only lay them out. Rows are maps {label, value, style} where style is
// "plain", "digits" (monospaced digits), "selectable" (monospaced, selectable) or "link" (with a
// "url"); lines are maps {id, text}.
namespace CleanupReviewText {

// The first failure of a preflight that did not pass.
QString blockedMessage(const CleanupPreflightReport& report);

// "1 · What Tallowmere found": the verdict and the counts as the worktree was reviewed.
QVariantList foundRows(const Worktree& worktree);

// One line per sensitive ignored entry, then per untracked file that looks sensitive (marked as
// such): a folder with the number of files beneath it (each is copied on its own), a file over the
// vault's limit marked as such (it would stop the run after the push), a link with its text and
// what becomes of it: kept by the Recovery Vault as the link when they go there
// (`sensitiveGoToVault`), else, for an ignored one, gone with the worktree, the link only.
QVariantList sensitiveLines(const Worktree& worktree, qint64 vaultMaximumFileBytes, bool sensitiveGoToVault = true);

// Under what is committed and pushed: one line per untracked file the plan commits, by its path,
// the first `committedUntrackedShown` of them and then how many more.
inline constexpr qsizetype committedUntrackedShown = 100;
QVariantList committedUntrackedLines(const CleanupPlan& plan);

// "3 · What disappears": every ignored entry that is not kept, in the worktree's order: rebuildable
// ones with how they are rebuilt, the unknown ones (local databases, notes) that the removal
// deletes too, and, unless they go to the Recovery Vault, the sensitive ones. An ignored folder of
// unknown kind says when sensitive files found inside it go to the Recovery Vault, and when it could
// not be looked through for them in full. Then each repository inside that holds nothing of its
// own (`CleanupPreflightReport::repositoriesThatGo`), which goes with the folder.
QVariantList disappearingLines(const Worktree& worktree, bool sensitiveGoToVault = true,
                               const QStringList& repositoriesThatGo = {});

// "Where your work is": recovery branch, commit, pull request and vault rows when present, then
// what was reclaimed.
QVariantList receiptRows(const CleanupReceipt& receipt);

// The sentence under the error of a run that kept the worktree after preserving its work; empty
// for any other receipt. `pushed`: the run got past its push.
QString partialNote(const CleanupReceipt& receipt, bool pushed);

// "2 · What is preserved" of a plan that preserves nothing: every commit is on the remote, or,
// where the remote did not confirm the worktree's commit (`pushesUnconfirmedCommit`), the branch
// and remote the run pushes it to, or, where the remote did not answer for a worktree on a branch,
// the preflight's words on it (`checkedAgainstLastFetch`: what the remote did, that the last fetch
// told, which branch keeps the commits).
QString remoteCopyLine(bool pushesUnconfirmedCommit, const QString& recoveryBranch, const QString& remote,
                       const std::optional<QString>& checkedAgainstLastFetch = std::nullopt);

// Beside the commit message while a blank one keeps "Preserve & Clean" disabled.
QString commitMessageHint();
// Above the sensitive files: untracked ones among them are named too.
QString sensitiveHeading(const Worktree& worktree);
// Before the run, while untracked files would stay in the worktree: left out of the commit
// (`untrackedLeftOut`), or sensitive ones not copied to the Recovery Vault (`sensitiveLeftIn`);
// `preservesOtherWork`: the run has something else to commit or push.
QString untrackedWarning(bool untrackedLeftOut, bool sensitiveLeftIn, bool preservesOtherWork);

} // namespace CleanupReviewText
