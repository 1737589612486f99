// Cleanup run: the repository gh takes for a folder, as gh itself marks it on the remotes.
#pragma once

#include "Models/GitRemote.h"
#include "Services/Git/GitCommandRunner.h"

#include <QList>
#include <QString>

#include <optional>
#include <stop_token>

// gh keeps its choice of a folder's repository in the remotes' settings, `remote.<name>.gh-resolved`:
// "base" on the remote of that repository (`gh repo set-default`, and `gh repo fork --clone` on
// "upstream"), or, as older versions wrote it, the repository's "<owner>/<name>". gh honours the
// first marked remote in its order of remotes: upstream, github, origin, then the others as git
// lists them.
//
// Read in one `git config` query, which reads files only: no program the configuration names runs.
// A plain value; usable from any thread.
class GitHubDefaultRepository {
public:
    struct Mark {
        QString remote;
        QString value;

        bool operator==(const Mark&) const = default;
    };

    // The marks in effect in `folder`, each remote's last value; fails when git cannot tell them.
    static Result<GitHubDefaultRepository> read(const GitCommandRunner& git, const QString& folder,
                                                std::stop_token stop = {});

    // The mark gh goes by among `remotes` (as git lists them); absent where none is marked.
    std::optional<Mark> markIn(const QList<GitRemote>& remotes) const;
    // The remote gh takes for the folder by itself: the one marked "base", else, where no remote
    // is marked, the first in gh's order; absent where a mark names a repository instead.
    std::optional<QString> remoteGhTakes(const QList<GitRemote>& remotes) const;

    QList<Mark> marks;

    bool operator==(const GitHubDefaultRepository&) const = default;
};
