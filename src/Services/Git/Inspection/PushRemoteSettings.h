// Git inspection: the settings that tell where a plain `git push` sends a branch.
#pragma once

#include "Models/GitRemote.h"
#include "Services/Git/GitCommandRunner.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <stop_token>

// Where git pushes a branch when the user types `git push`: `branch.<name>.pushRemote`, else
// `remote.pushDefault`, else `branch.<name>.remote`; with none of them set (or a HEAD on no branch
// without `remote.pushDefault`), the remote git falls back to: the only remote, else origin (with
// several remotes and none called origin, a plain push has no destination). A fork's contributor
// sets the first two so that their pushes reach the fork while the project stays the branch's
// upstream.
//
// The branch's own remote is where the branch came from as much as where it goes: `git worktree
// add -b fix ../fix upstream/main` makes `upstream` the remote of `fix` and `main` its upstream. It
// counts only where git's own push sends the branch there, by `push.default`: with `current` and
// `upstream` always; with `simple` (git's default), `matching` and `nothing` only while the upstream
// has the branch's own name or none is named yet (git then says to push with `--set-upstream` to
// that remote). An upstream of another name makes git refuse the push (`simple`), leave the branch
// out (`matching`) or push nothing unnamed (`nothing`): the branch's remote then counts as not set.
//
// Read in one `git config` query, which reads files only: no program the configuration names runs.
// A value of "." (the repository itself, as a local branch's upstream names it) is no remote and
// counts as not set. A plain value; usable from any thread.
class PushRemoteSettings {
public:
    // The settings in effect in `folder`; fails when git cannot tell them.
    static Result<PushRemoteSettings> read(const GitCommandRunner& git, const QString& folder,
                                                  std::stop_token stop = {});

    // The remote a plain push of `branch` (absent: a HEAD on no branch) goes to, or `fallback` when
    // no setting names one.
    std::optional<QString> remoteFor(const std::optional<QString>& branch, const std::optional<QString>& fallback) const;

    // The remote a push goes to when no setting names one, as git takes it: the only remote, else
    // origin where there is one.
    static std::optional<QString> defaultRemote(const QList<GitRemote>& remotes);

private:
    // Whether git's own push of the branch (its settings' section "branch.<name>.") goes to the
    // branch's own remote.
    bool pushesToBranchRemote(const QByteArray& section, const QByteArray& branchRef) const;

    // Each setting's last value, as git takes it, by the setting's name as git prints it (the
    // branch's name in its own bytes).
    QHash<QByteArray, QString> m_values;
    // Every `branch.<name>.merge` value by the branch's section ("branch.<name>."), in git's order.
    QHash<QByteArray, QList<QByteArray>> m_merges;
};
