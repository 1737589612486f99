// Draft pull request: the draft's base as its remote holds it now, its commits brought here where they are missing.
#pragma once

#include "Services/Git/GitCommandRunner.h"
#include "Services/Git/RemoteFailure.h"

#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <optional>
#include <stop_token>

// Whether a merged pull request holds HEAD is asked of the base as the remote holds it now: most
// users who just want to clean up have not fetched since their pull request was merged, and the
// remote-tracking ref then predates the merge. The remote is asked for the branch's tip; where
// this repository lacks that commit, its objects are fetched by the branch's name alone, with no
// ref moved (no remote-tracking ref, no FETCH_HEAD, no tag, nothing pruned) and nothing else run
// (no submodule, no maintenance, no commit graph). Callers do not ask in a partial clone.
struct RemoteBase {
    // Asks the remote `remote` (a name from the repository) the question `arguments` with the
    // words `what`, as the preflight asks its remotes: within the connection limit, saying what it
    // waits for.
    using AskRemote = std::function<RemoteAnswer(const QString& remote, const QStringList& arguments, const QString& what)>;

    QString remote;
    QString branch;
    AskRemote ask;

    // "refs/remotes/<remote>/<branch>".
    QString trackingRef() const;

    // The base's commit as the remote holds it now, here; `tracked`, the commit of the
    // remote-tracking ref, where it is the same, or where the remote holds no such branch. Fails,
    // with a sentence that says why, where the remote could not be asked or its commit brought.
    std::expected<std::optional<QString>, QString> commit(const GitCommandRunner& git, const QString& folder,
                                                          const std::optional<QString>& tracked,
                                                          std::stop_token stop = {}) const;
};
