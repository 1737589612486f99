#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// A commit of a pull request, as the GitHub service lists it (`gh pr view --json commits`).
struct PullRequestCommit {
    // Its full name.
    QString oid;
    // Its git author, the first of those the host names (co-authors of its message follow); absent
    // where the service named none.
    std::optional<QString> authorName;
    std::optional<QString> authorEmail;
    std::optional<QDateTime> authoredDate;
    // The first line of its message and the rest, as the host splits them: a long first line is
    // cut, ending in "…", and the body then begins with "…" and the rest of that line.
    QString messageHeadline;
    QString messageBody;

    bool operator==(const PullRequestCommit&) const = default;
};
