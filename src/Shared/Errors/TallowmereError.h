#pragma once

#include "Shared/Formatting/CredentialMasking.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <type_traits>
#include <variant>

// The single error type of the program. Each case carries exactly what its texts need.
class TallowmereError {
public:
    struct GitHubCLINotAuthenticated { QString host; bool operator==(const GitHubCLINotAuthenticated&) const = default; };
    struct UnsupportedRemote { QString url; bool operator==(const UnsupportedRemote&) const = default; };
    struct PermissionDenied { QString path; bool operator==(const PermissionDenied&) const = default; };
    struct PathMissing { QString path; bool operator==(const PathMissing&) const = default; };
    struct StalePath { QString path; bool operator==(const StalePath&) const = default; };
    struct CommandTimedOut { QString command; double seconds = 0; bool operator==(const CommandTimedOut&) const = default; };
    struct CommandFailed { QString command; qint32 exitCode = 0; QString message; bool operator==(const CommandFailed&) const = default; };
    struct RepositoryUnreadable { QString path; QString message; bool operator==(const RepositoryUnreadable&) const = default; };
    struct WorktreeLocked { QString path; std::optional<QString> reason; bool operator==(const WorktreeLocked&) const = default; };
    struct WorktreeActive { QString path; QString reason; bool operator==(const WorktreeActive&) const = default; };
    struct WorktreeChangedAfterReview { QString path; bool operator==(const WorktreeChangedAfterReview&) const = default; };
    struct UnresolvedConflicts { QString path; bool operator==(const UnresolvedConflicts&) const = default; };
    struct OperationInProgress { QString path; QString operation; bool operator==(const OperationInProgress&) const = default; };
    struct CommitHookFailed { QString message; bool operator==(const CommitHookFailed&) const = default; };
    struct CommitSigningFailed { QString message; bool operator==(const CommitSigningFailed&) const = default; };
    struct PushRejected { QString message; bool operator==(const PushRejected&) const = default; };
    // The push never came to an update the remote could refuse: `message` says what git met instead.
    // `unfinishedWithinSeconds`: the program's own limit ended the push before git finished.
    struct PushFailed { QString message; std::optional<int> unfinishedWithinSeconds; bool operator==(const PushFailed&) const = default; };
    struct RemoteBranchCollision { QString branch; QString remoteSHA; QString localSHA; bool operator==(const RemoteBranchCollision&) const = default; };
    struct RemoteVerificationFailed { QString branch; bool operator==(const RemoteVerificationFailed&) const = default; };
    struct PullRequestCreationFailed { QString message; bool operator==(const PullRequestCreationFailed&) const = default; };
    struct WorktreeRemovalFailed { QString path; QString message; bool operator==(const WorktreeRemovalFailed&) const = default; };
    struct InsufficientTemporaryStorage { qint64 requiredBytes = 0; qint64 availableBytes = 0; bool operator==(const InsufficientTemporaryStorage&) const = default; };
    struct RecoveryVaultFailure { QString message; bool operator==(const RecoveryVaultFailure&) const = default; };
    struct GitNotInstalled { bool operator==(const GitNotInstalled&) const = default; };
    struct GitHubCLINotInstalled { bool operator==(const GitHubCLINotInstalled&) const = default; };
    struct Offline { bool operator==(const Offline&) const = default; };
    struct NothingToCommit { bool operator==(const NothingToCommit&) const = default; };
    struct NotificationPermissionDenied { bool operator==(const NotificationPermissionDenied&) const = default; };
    struct Cancelled { bool operator==(const Cancelled&) const = default; };
    struct RecoveryVaultRestoreFailed { QString path; QString reason; bool operator==(const RecoveryVaultRestoreFailed&) const = default; };

    using Case = std::variant<
        GitHubCLINotAuthenticated, UnsupportedRemote, PermissionDenied, PathMissing, StalePath,
        CommandTimedOut, CommandFailed, RepositoryUnreadable, WorktreeLocked, WorktreeActive,
        WorktreeChangedAfterReview, UnresolvedConflicts, OperationInProgress, CommitHookFailed,
        CommitSigningFailed, PushRejected, RemoteBranchCollision, RemoteVerificationFailed,
        PullRequestCreationFailed, WorktreeRemovalFailed, InsufficientTemporaryStorage,
        RecoveryVaultFailure, GitNotInstalled, GitHubCLINotInstalled, Offline, NothingToCommit,
        NotificationPermissionDenied, Cancelled, RecoveryVaultRestoreFailed, PushFailed>;

    TallowmereError(Case value) : m_case(std::move(value)) {}
    template <class T>
        requires(!std::is_same_v<std::decay_t<T>, Case> && std::is_constructible_v<Case, T>)
    TallowmereError(T value) : m_case(std::move(value)) {}

    // The factories mask credentials in URLs inside the texts that come from git, gh or a
    // remote (commands, their error output, remote URLs): these texts reach the user, the log
    // and cleanup receipts.
    static TallowmereError gitHubCLINotAuthenticated(QString host) { return GitHubCLINotAuthenticated{std::move(host)}; }
    static TallowmereError unsupportedRemote(QString url) { return UnsupportedRemote{CredentialMasking::masked(url)}; }
    static TallowmereError permissionDenied(QString path) { return PermissionDenied{std::move(path)}; }
    static TallowmereError pathMissing(QString path) { return PathMissing{std::move(path)}; }
    static TallowmereError stalePath(QString path) { return StalePath{std::move(path)}; }
    static TallowmereError commandTimedOut(QString command, double seconds) { return CommandTimedOut{CredentialMasking::masked(command), seconds}; }
    static TallowmereError commandFailed(QString command, qint32 exitCode, QString message) { return CommandFailed{CredentialMasking::masked(command), exitCode, CredentialMasking::masked(message)}; }
    static TallowmereError repositoryUnreadable(QString path, QString message) { return RepositoryUnreadable{std::move(path), CredentialMasking::masked(message)}; }
    static TallowmereError worktreeLocked(QString path, std::optional<QString> reason) { return WorktreeLocked{std::move(path), std::move(reason)}; }
    static TallowmereError worktreeActive(QString path, QString reason) { return WorktreeActive{std::move(path), std::move(reason)}; }
    static TallowmereError worktreeChangedAfterReview(QString path) { return WorktreeChangedAfterReview{std::move(path)}; }
    static TallowmereError unresolvedConflicts(QString path) { return UnresolvedConflicts{std::move(path)}; }
    static TallowmereError operationInProgress(QString path, QString operation) { return OperationInProgress{std::move(path), std::move(operation)}; }
    static TallowmereError commitHookFailed(QString message) { return CommitHookFailed{CredentialMasking::masked(message)}; }
    static TallowmereError commitSigningFailed(QString message) { return CommitSigningFailed{CredentialMasking::masked(message)}; }
    static TallowmereError pushRejected(QString message) { return PushRejected{CredentialMasking::masked(message)}; }
    static TallowmereError pushFailed(QString message, std::optional<int> unfinishedWithinSeconds = std::nullopt) { return PushFailed{CredentialMasking::masked(message), unfinishedWithinSeconds}; }
    static TallowmereError remoteBranchCollision(QString branch, QString remoteSHA, QString localSHA) { return RemoteBranchCollision{std::move(branch), std::move(remoteSHA), std::move(localSHA)}; }
    static TallowmereError remoteVerificationFailed(QString branch) { return RemoteVerificationFailed{std::move(branch)}; }
    static TallowmereError pullRequestCreationFailed(QString message) { return PullRequestCreationFailed{CredentialMasking::masked(message)}; }
    static TallowmereError worktreeRemovalFailed(QString path, QString message) { return WorktreeRemovalFailed{std::move(path), CredentialMasking::masked(message)}; }
    static TallowmereError insufficientTemporaryStorage(qint64 requiredBytes, qint64 availableBytes) { return InsufficientTemporaryStorage{requiredBytes, availableBytes}; }
    static TallowmereError recoveryVaultFailure(QString message) { return RecoveryVaultFailure{std::move(message)}; }
    static TallowmereError gitNotInstalled() { return GitNotInstalled{}; }
    static TallowmereError gitHubCLINotInstalled() { return GitHubCLINotInstalled{}; }
    static TallowmereError offline() { return Offline{}; }
    static TallowmereError nothingToCommit() { return NothingToCommit{}; }
    static TallowmereError notificationPermissionDenied() { return NotificationPermissionDenied{}; }
    static TallowmereError cancelled() { return Cancelled{}; }
    // `path` is the file's path in its worktree; `reason` says why the copy was not written.
    static TallowmereError recoveryVaultRestoreFailed(QString path, QString reason) { return RecoveryVaultRestoreFailed{std::move(path), std::move(reason)}; }

    const Case& value() const { return m_case; }
    template <class T> bool is() const { return std::holds_alternative<T>(m_case); }
    template <class T> const T* as() const { return std::get_if<T>(&m_case); }

    // What went wrong, for the user. Present for every case.
    QString errorDescription() const;
    // What the user can do about it; absent for `cancelled` only.
    std::optional<QString> recoverySuggestion() const;

    bool operator==(const TallowmereError&) const = default;

private:
    Case m_case;
};
