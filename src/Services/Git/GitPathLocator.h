// Git: where a folder stands (work tree, Git's own storage, outside), read without git.
#pragma once

#include <QHash>
#include <QString>

// Where a folder stands with respect to Git, read from the file system alone (no git process):
// inside a work tree (the nearest folder at or above it that holds a ".git" entry), inside
// Git's own storage (a ".git" folder or a bare repository, whose "refs/heads/build" is a branch,
// not build output), or outside every repository.
//
// Answers are remembered for every folder a lookup passes, so locating many folders of one tree
// reads each ancestor once. One locator serves one pass; it is not safe across threads.
class GitPathLocator {
public:
    enum class Kind { outsideRepository, workTree, gitDirectory };

    struct Location {
        Kind kind = Kind::outsideRepository;
        // For a work tree: its top folder; empty otherwise.
        QString workTreeTop;

        bool operator==(const Location&) const = default;
    };

    // `path` is an absolute, standardized path. Symbolic links are not resolved.
    Location locate(const QString& path);

    // A ".git" folder, or a folder holding Git's own "HEAD", "objects" and "refs".
    static bool isGitDirectory(const QString& folder);

private:
    QHash<QString, Location> m_known;
};
