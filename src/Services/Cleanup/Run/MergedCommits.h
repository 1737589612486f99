// Cleanup run: whether a merged pull request holds HEAD, told by the commits gh lists for it.
#pragma once

#include "Models/PullRequestInfo.h"
#include "Services/Git/GitCommandRunner.h"
#include "Shared/Errors/Failure.h"

#include <QString>
#include <QStringList>

#include <expected>

// A commit made on the host ("Commit suggestion", "Update branch", a maintainer's edit) and then
// squash-merged with its branch deleted never reaches this repository, so the last commit of such a
// merged pull request says nothing here. The commits gh lists for the pull request do: HEAD among
// them, or in the history of one of them that this repository has, is held by it.
namespace MergedCommits {

// gh lists at most this many commits of a pull request in one answer (older gh pages no further).
inline constexpr qsizetype ListedAtMost = 100;

// A full commit name (SHA-1 or SHA-256, hexadecimal): what a text from gh must be to reach git.
bool isCommitName(const QString& text);

// Whether `pullRequest` holds `head`, by `commits` as gh answered (asked in `folder`); where that
// cannot be told, the text that withholds the draft: gh's failure with its words, git's failure,
// or a list that may have been cut short.
std::expected<bool, QString> holdsHead(const GitCommandRunner& git, const QString& folder,
                                       const PullRequestInfo& pullRequest, const Result<QStringList>& commits,
                                       const QString& head);

} // namespace MergedCommits
