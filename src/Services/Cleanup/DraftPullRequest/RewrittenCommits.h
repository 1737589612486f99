// Draft pull request: tells a commit from what a rebase keeps of it, as git and gh tell it.
#pragma once

#include "Models/PullRequestCommit.h"
#include "Services/Git/GitCommandRunner.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

// A rebase ("Update branch" on the host, a maintainer's rebase, one here) gives each commit a new
// name and keeps its author, its author date and its message. A commit whose name differs and
// that keeps all three of another's may be that commit rewritten, or amended with new content,
// which keeps them too: these stamps stand in for the change itself only where the change cannot
// be read (PatchIds).
namespace RewrittenCommits {

struct Stamp {
    QString name;
    QString authorName;
    QString authorEmail;
    // Seconds since the epoch; absent where not told.
    std::optional<qint64> authoredAt;
    // The first line of its message; and git's subject (its first paragraph on one line), which
    // the host may give as the first line instead.
    QString firstLine;
    QString subject;
};

// The commits other than merges that `revisions` (commit names, then "--not" and more) name to
// `git rev-list`, in git's order; fails where git cannot list them. A rebase leaves merges out.
Result<QList<Stamp>> listed(const GitCommandRunner& git, const QString& folder, const QStringList& revisions,
                            std::stop_token stop = {});

// A commit as gh lists it: the first line of its message put back together where the host cut it.
Stamp of(const PullRequestCommit& commit);

enum class Match { byName, byNameOrStamps };

// Every one of `commits` is one of `among`: by name, or by its stamps. True for none.
bool allAmong(const QList<Stamp>& commits, const QList<Stamp>& among, Match match = Match::byNameOrStamps);

} // namespace RewrittenCommits
