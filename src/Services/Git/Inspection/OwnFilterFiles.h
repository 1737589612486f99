// Git inspection: files under a filter driver the repository defines, which its queries read without it.
#pragma once

#include "Models/GitStatusSummary.h"
#include "Services/Git/GitCommandRunner.h"
#include "Shared/Errors/Failure.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

// The read-only queries switch off the filter drivers a repository's own configuration defines
// (ReadOnlyGitQueries). A file under one (a secret an encryption tool stores encrypted) then lies
// on disk other than the repository stores it, and wherever git reads it, git status takes it for
// changed: after `git worktree add` every such file is recorded in the instant the index was
// written, and so read. The index tells those git had no cause to read apart (UntouchedFiles).
struct OwnFilterFiles {
    // Untouched since git wrote or last compared them: not compared (GitStatusSummary::uncomparedPaths).
    QStringList uncompared;
    // Touched since: changed as far as git status could tell (GitStatusSummary::changedUnderOwnFilterPaths).
    QStringList touched;

    // Of the files `statusOutput` (`git status --porcelain=v2 -z` in the worktree `folder`, run
    // through `git`) shows changed on disk only (an ordinary ".M" record), those under one of the
    // drivers `git` switches off. Costs nothing where `git` switches none off or there is no such
    // file, else one `git check-attr` (which starts no program) and a read of the index in
    // `gitDirectory` (absent: every such file counts as touched). Fails with git's error.
    static Result<OwnFilterFiles> find(const GitCommandRunner& git, const QString& folder,
                                       const std::optional<QString>& gitDirectory, const QByteArray& statusOutput,
                                       std::stop_token stop = {});

    // `status` with the uncompared files taken out of the changed ones and both lists set.
    void applyTo(GitStatusSummary& status) const;

    // "Without the repository's own filter, which Tallowmere does not run on its own, Git could not
    // compare these files with what the repository stores: a, b, c and 2 more. …" (the first three
    // paths and a count of the rest; "this file" for one).
    static QString described(const QStringList& uncompared);
};
