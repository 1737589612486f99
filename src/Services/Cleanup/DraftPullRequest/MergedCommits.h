// Draft pull request: whether a merged pull request holds HEAD, told by the commits it held and by the base.
#pragma once

#include "Models/PullRequestCommit.h"
#include "Models/PullRequestInfo.h"
#include "Services/Cleanup/DraftPullRequest/HeadBeyondBase.h"
#include "Services/Git/GitCommandRunner.h"
#include "Shared/Errors/Failure.h"

#include <QList>
#include <QString>

#include <expected>
#include <functional>

// A commit made on the host ("Commit suggestion", "Update branch", a maintainer's edit) and then
// squash-merged with its branch deleted never reaches this repository, so the last commit of such a
// merged pull request says nothing here. The commits gh lists for the pull request do: HEAD among
// them, or in the history of one of them that this repository has, is held by it. So is HEAD
// whose changes are those of its commits, rewritten on the host, or HEAD whose work the base holds
// already (HeadBeyondBase).
namespace MergedCommits {

// Whether a merged pull request holds HEAD.
enum class Held {
    no,
    yes,
    // By the authors, dates and first lines of the commits alone: their content could not be read here.
    byStamps,
};

// gh lists at most this many commits of a pull request in one answer (older gh pages no further).
inline constexpr qsizetype ListedAtMost = 100;

// A full commit name (SHA-1 or SHA-256, hexadecimal): what a text from gh must be to reach git.
bool isCommitName(const QString& text);

// gh's list of the commits a pull request holds (GitHubServicing::pullRequestCommits).
using Listing = std::function<Result<QList<PullRequestCommit>>()>;

// Whether the merged `pullRequest`, whose last commit this repository lacks, holds `head`: by the
// commits gh lists for it (`listed`, asked only where the base does not tell already), or as
// `beyond` tells; where that cannot be told, the text that withholds the draft: gh's failure with
// its words, git's failure, or a list that may have been cut short.
std::expected<Held, QString> holdsHead(const GitCommandRunner& git, const QString& folder,
                                       const PullRequestInfo& pullRequest, const Listing& listed, const QString& head,
                                       HeadBeyondBase& beyond);

// Whether the merged `pullRequest`, whose last commit `last` is here and is neither HEAD nor has
// it in its history, holds HEAD's changes, or HEAD's work is in the base already; where git could
// not tell, the text that withholds the draft.
std::expected<Held, QString> holdsHeadRewritten(const PullRequestInfo& pullRequest, const QString& last,
                                                HeadBeyondBase& beyond);

} // namespace MergedCommits
