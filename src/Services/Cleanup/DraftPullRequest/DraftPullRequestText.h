// Draft pull request: the title, body and host of a recovery branch's draft pull request.
#pragma once

#include "Services/Cleanup/CleanupPlan.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The texts of the draft pull request that shows a preserved worktree's recovery branch to the
// repository's reviewers, and the host it is opened on. Pure: built anew for each request.
namespace DraftPullRequestText {

// "Preserve <repository> worktree <branch as displayed>".
QString pullRequestTitle(const CleanupPlan& plan);

// The Markdown body: a table of the original, recovery and base branches, the preserved commit
// (only when given), the moment `now` and the worktree's path. Values go in as they are, with no
// escaping; lines are joined by a line feed and the body ends without one.
QString pullRequestBody(const CleanupPlan& plan, const QString& base, const std::optional<QString>& preservedSHA,
                        const QDateTime& now);

// The push-URL host of the first of the worktree's remotes named like the plan's remote; absent
// when there is none (the GitHub service then uses its default host).
std::optional<QString> pullRequestHost(const CleanupPlan& plan);

} // namespace DraftPullRequestText
