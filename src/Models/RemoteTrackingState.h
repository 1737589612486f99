#pragma once

#include <QString>

#include <optional>

// How a worktree's HEAD stands against its remotes. A default-made value carries the defaults.
struct RemoteTrackingState {
    // The remote the facts refer to: origin, else the first remote.
    std::optional<QString> remoteName;
    // The remote a plain `git push` of HEAD's branch goes to (`PushRemoteSettings`): a fork where
    // the user's settings say so, else the only remote or origin. Absent without remotes, and
    // where a plain push has no destination.
    std::optional<QString> pushRemoteName;
    // The upstream of the current branch: remote name, "/", branch.
    std::optional<QString> upstreamBranch;
    // Commits on HEAD that the upstream lacks.
    int ahead = 0;
    // Commits on the upstream that HEAD lacks.
    int behind = 0;
    // Some remote-tracking branch contains HEAD's commit.
    bool headIsRemotelyPreserved = false;
    // HEAD's commit is contained in the remote's default branch.
    bool reachableFromDefaultBranch = false;
    // The remote's default branch, bare name.
    std::optional<QString> defaultBranch;
    // The reference unique commits are counted against.
    std::optional<QString> baseRef;
    // Commits reachable from HEAD and not from `baseRef`.
    std::optional<int> uniqueCommitCount;
    // Commits on HEAD that no remote-tracking ref reaches: counted where HEAD has no upstream and
    // no remote-tracking ref holds it, in a repository with a remote; absent everywhere else.
    std::optional<int> unpushedCommitCount;

    bool operator==(const RemoteTrackingState&) const = default;
};
