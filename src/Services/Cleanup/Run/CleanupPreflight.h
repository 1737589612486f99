// Cleanup run: whether a worktree may be cleaned now, judged from git's current facts.
#pragma once

#include "Models/Worktree.h"
#include "Services/Cleanup/RemovalChecks/RemoteCommitCheck.h"
#include "Services/Cleanup/Run/CleanupPreflightReport.h"
#include "Services/Cleanup/Run/RemoteSilences.h"
#include "Services/Cleanup/Run/WorktreeFingerprint.h"
#include "Services/Git/GitCommandRunner.h"
#include "Services/Git/Inspection/WorktreeInspecting.h"
#include "Services/GitHub/GitHubServicing.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

// How a preflight asks a remote, which it may wait on: git gives up on a host that does not
// answer within the runner's remote connection limit.
struct PreflightAsking {
    // Told, before each question to a remote, which remote is asked and what.
    std::function<void(const QString&)> waitingFor;
    // Ends the wait: the preflight then fails with `CleanupPreflight::cancelledText`, having
    // changed nothing.
    std::stop_token stop;
    // The run's own preflight: a remote that did not answer the review of the worktree in the
    // same state, a short while ago, is not asked again (`RemoteSilences`).
    bool followsReview = false;
    // The plan opens a draft pull request: gh is asked for the branch's own pull requests, so that
    // one merged with the worktree's HEAD withholds it (`DraftPullRequestCheck`).
    bool opensDraft = false;
    // The plan's recovery branch name: the report of a preflight that asks the remote names the
    // one the run takes (`RecoveryBranchChoice`).
    std::optional<QString> recoveryBranch;
};

// Tells whether a worktree may be cleaned now, from Git's current facts rather than the caller's
// copy of the worktree, which may be minutes or hours old: it lists the repository's worktrees
// again, inspects this one again, surveys what lies beneath its folder (`WorktreeSurvey`: another
// repository, a mount, a folder this user cannot empty, a path too long) and, when work must be
// pushed, makes sure the remote answers and a base branch is known. The first blocking condition
// ends it with exactly that one text.
//
// Changes nothing and takes no lock, so it may run while a run of the same repository is in
// progress: where a draft's base must be read as its remote holds it now, the objects of its tip
// are fetched, and no ref moves (RemoteBase). Keeps between calls only the remotes that did not answer a review (RemoteSilences).
// Safe from any thread.
class CleanupPreflight {
public:
    // The report and, when it passed, the freshly inspected worktree it judged.
    struct Verdict {
        CleanupPreflightReport report;
        std::optional<Worktree> inspected;
    };

    using Asking = PreflightAsking;

    CleanupPreflight(GitCommandRunner git, std::shared_ptr<GitHubServicing> github,
                     std::shared_ptr<WorktreeInspecting> inspector, std::shared_ptr<Clock> clock = nullptr);

    // Never fails: every problem becomes the report's one failure text. `requiresRemote` (the plan
    // has work to push) adds the remote check; a base branch is looked for, and without one the
    // report warns that no pull request is opened. A plan that pushes nothing for a worktree on a
    // branch, or for a detached HEAD that no local branch or tag holds, whose commit is said to be
    // on a remote, has the remote asked whether it holds that commit (see RemoteCommitCheck); where
    // it does not confirm, the checks of a plan that pushes apply, except that a branch whose
    // remote does not answer passes (`remoteCopyAsOfLastFetch`). Any other plan that pushes
    // nothing runs offline. A remote is asked at most once per preflight; what a remote that did
    // not answer said (`RemoteFailure`) is what the texts say.
    CleanupPreflightReport run(const Worktree& worktree, bool requiresRemote, const Asking& asking = {}) const;
    Verdict evaluate(const Worktree& worktree, bool requiresRemote, const Asking& asking = {}) const;

    // The identity of the worktree's reviewable state now: git status of every file (untracked and
    // ignored ones listed) taken now, with the HEAD, branch and ignored entries of the given
    // record. Never fails: a git status that cannot run counts as empty output.
    WorktreeFingerprint fingerprint(const Worktree& worktree) const;

    // The blocking texts, as the user reads them.
    static inline const QString pathMissingText = QStringLiteral("The worktree path no longer exists.");
    static inline const QString pathNotUtf8Text =
        QStringLiteral("The worktree's folder path is not valid UTF-8 text, so it cannot be named exactly to Git or the "
                       "file system. Nothing was changed; rename the folder to clean it here.");
    static inline const QString branchNotUtf8Text =
        QStringLiteral("The worktree's branch name is not valid UTF-8 text, so Git could not be told to return to it "
                       "if the cleanup stopped. Nothing was changed; rename the branch to clean it here.");
    static inline const QString mainWorktreeText = QStringLiteral("This is the repository's main worktree.");
    static inline const QString bareRepositoryText = QStringLiteral("This is a bare repository.");
    static inline const QString pinnedText = QStringLiteral("This worktree is pinned in Tallowmere.");
    static inline const QString notListedText = QStringLiteral("Git no longer lists this worktree.");
    static inline const QString gitReportsMainText = QStringLiteral("Git reports this as the main worktree.");
    static inline const QString headMovedText = QStringLiteral("HEAD moved since the worktree was reviewed.");
    static inline const QString branchChangedText = QStringLiteral("The branch changed since the worktree was reviewed.");
    static inline const QString looksActiveText = QStringLiteral("The worktree looks active.");
    static inline const QString conflictsText = QStringLiteral("The worktree has unresolved merge conflicts.");
    static inline const QString noRemoteText = QStringLiteral("This repository has no remote to preserve work to.");
    static inline const QString baseBranchUnknownWarning =
        QStringLiteral("The base branch could not be determined, so no draft pull request is opened. The work is "
                       "still pushed to the recovery branch.");
    static inline const QString submoduleWarning =
        QStringLiteral("A submodule has uncommitted state; it will not be preserved.");
    static inline const QString sensitiveFilesWarning =
        QStringLiteral("Ignored files that look sensitive were found. Review them before continuing.");
    static inline const QString unconfirmedRemoteCopyWarning =
        QStringLiteral("The remote does not confirm that it still holds this worktree's commit, so the cleanup "
                       "pushes it to the recovery branch before removing the worktree.");
    // "The worktree is locked: <reason>" or "The worktree is locked."
    static QString lockedText(const std::optional<QString>& reason);
    // "A rebase is in progress." and the like.
    static QString operationText(const QString& operation);
    // Names the files whose changes the index hides from git status.
    static QString hiddenChangesText(const QStringList& paths);
    // Git does not remove a worktree whose submodules were ever initialised, unless forced; says
    // what the user can do, ending with the forced removal to type.
    static QString submodulesText(const Worktree& worktree);
    static inline const QString cancelledText = QStringLiteral("The check was cancelled. Nothing was changed.");
    // "Asking the remote <name> (<its address>) <what>…", or for a push address of its own "Asking
    // the remote <name> at its push address <address> <what>…": the words shown while a remote is
    // waited on.
    static QString waitingText(const QString& remote, const QList<GitRemote>& remotes, const QString& what,
                               const std::optional<QString>& pushAddress = std::nullopt);
    // A question to a remote waited on: which remote, at which push address of its own, and what.
    struct Question {
        QString remote;
        std::optional<QString> pushAddress;
        QString what;
        bool operator==(const Question&) const = default;
    };
    // The words for the questions waited on at once: "Asking each of the remotes <name> (<address>)
    // and <name> (<address>) <what>…" where they ask the same.
    static QString waitingText(const QList<Question>& questions, const QList<GitRemote>& remotes);

private:
    // Asks `remote`, or the push address of its own given, the read-only question `arguments`;
    // `answered` ends it early, its answer no longer needed. Safe to call from several threads.
    using AskAt = std::function<RemoteAnswer(const QString& remote, const std::optional<QString>& pushAddress,
                                             const QStringList& arguments, const QString& what, std::stop_token answered)>;
    // Asks a remote for this preflight: once, with words first, remembering a silence.
    AskAt asker(const Worktree& worktree, const Worktree& inspected, const WorktreeFingerprint& state,
                const Asking& asking) const;

    GitCommandRunner m_git;
    std::shared_ptr<GitHubServicing> m_github;
    std::shared_ptr<WorktreeInspecting> m_inspector;
    std::shared_ptr<RemoteSilences> m_silences;
};
