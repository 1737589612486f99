// GitHub: reads the pull requests and repositories GitHub's REST API gives through `gh api`.
#pragma once

#include "Models/PullRequestInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// `gh api repos/<owner>/<name>/pulls` lists a repository's pull requests as the REST API prints
// them; these read each as gh's own list (`gh pr list --json`) names it, so both are judged alike.
// `gh api repos/<owner>/<name>` tells a repository's name and owner as they are now.
namespace RestPullRequests {

// The pull requests of the list, in its order; absent where it is no array or any item cannot be
// read, as such an answer is not known to be empty.
std::optional<QList<PullRequestInfo>> decodeList(const QByteArray& json);

// "<owner>/<name>" and the owner's login of a repository as `gh api repos/<owner>/<name>` prints it;
// absent where it cannot be read.
std::optional<std::pair<QString, QString>> decodeRepository(const QByteArray& json);

} // namespace RestPullRequests
