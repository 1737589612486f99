#pragma once

#include "Shared/Errors/Failure.h"

#include <QDir>
#include <QString>

// The body of a pull request in a file of its own for `gh pr create --body-file`. The body may
// quote the user's work, so the file is private to the user (mode 0600) from its first byte,
// appears whole under its final name, and is removed when the value goes, whatever happened.
class PullRequestBodyFile {
public:
    // Writes `body` as UTF-8 to "tallowmere-pr-<UUID>.md" in `folder` (the user's temporary
    // folder). Fails with the file system's error; nothing is left behind then.
    static Result<PullRequestBodyFile> write(const QString& body, const QString& folder = QDir::tempPath());

    PullRequestBodyFile(PullRequestBodyFile&& other) noexcept;
    PullRequestBodyFile& operator=(PullRequestBodyFile&& other) noexcept;
    PullRequestBodyFile(const PullRequestBodyFile&) = delete;
    PullRequestBodyFile& operator=(const PullRequestBodyFile&) = delete;
    // Removes the file; a failure to remove it is ignored.
    ~PullRequestBodyFile();

    const QString& path() const { return m_path; }

private:
    explicit PullRequestBodyFile(QString path) : m_path(std::move(path)) {}

    QString m_path;
};
