// Running git: the repository gh takes for a folder, from gh's mark on the remotes or their order.
#pragma once

#include "Models/GitRemote.h"
#include "Services/Git/GitCommandRunner.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>

// gh keeps its choice of a folder's repository in the remotes' settings, `remote.<name>.gh-resolved`:
// "base" on the remote of that repository (`gh repo set-default`, and `gh repo fork --clone` on
// "upstream"), or, as older versions wrote it, the repository's "<owner>/<name>". gh honours the
// first marked remote in its order of remotes: upstream, github, origin, then the others as git
// lists them. Where no remote is marked and gh may not ask (as when it runs for us), it takes the
// first remote in that order whose address names a repository on a host it is signed in to.
//
// Read in one `git config` query, which reads files only: no program the configuration names runs.
// A plain value; usable from any thread.
class GitHubDefaultRepository {
public:
    struct Mark {
        QString remote;
        QString value;

        bool operator==(const Mark&) const = default;
    };

    // The repository gh takes for the folder.
    struct Choice {
        // The remote it is read from.
        QString remote;
        // "<owner>/<name>"; absent where neither the mark nor the remote's address names one.
        std::optional<QString> repository;
        // The mark that chose it; absent where gh's order of remotes did.
        std::optional<Mark> mark;

        bool operator==(const Choice&) const = default;
    };

    // The hosts gh is signed in to; asked only where the remotes' hosts differ.
    using KnownHosts = std::function<QStringList()>;

    // The marks in effect in `folder`, each remote's last value; fails when git cannot tell them.
    static Result<GitHubDefaultRepository> read(const GitCommandRunner& git, const QString& folder,
                                                std::stop_token stop = {});

    // The mark gh goes by among `remotes` (as git lists them); absent where none is marked.
    std::optional<Mark> markIn(const QList<GitRemote>& remotes) const;
    // The repository gh takes among `remotes`: by the mark gh goes by, else the first remote in gh's
    // order whose address names a repository on a host of `knownHosts` (where none does, or gh
    // names no host, the first naming a repository at all: an ssh alias of a host gh knows names
    // no host of its own), else the first remote. Absent without remotes.
    std::optional<Choice> choiceAmong(const QList<GitRemote>& remotes, const KnownHosts& knownHosts = {}) const;

    // The address gh reads a remote's repository from: its fetch address where that names one, else
    // its push address where that does; absent where neither does.
    static std::optional<QString> repositoryAddress(const GitRemote& remote);
    // The address gh reads the host of `choice`'s repository from: where gh's mark names the host
    // ("<host>/<owner>/<name>"), "https://" and the mark; else the chosen remote's (repositoryAddress).
    static std::optional<QString> addressOf(const QList<GitRemote>& remotes, const Choice& choice);
    // "<owner>/<name>" as a mark names a repository: so, or with its host in front.
    static std::optional<QString> markedRepository(const QString& value);
    // The owner of the repository a push to `remote` reaches (a remote's name, or an address as a
    // branch's settings may give one), as gh names a branch of a fork "<owner>:<branch>"; absent
    // where its push address names no repository.
    static std::optional<QString> pushedOwner(const QList<GitRemote>& remotes, const QString& remote);
    // Whether a push to `remote` (as for pushedOwner) reaches the repository `choice` names, by the
    // push address and the address gh reads the choice from, on one host; absent where either names
    // no repository or their hosts differ.
    static std::optional<bool> pushesTo(const QList<GitRemote>& remotes, const QString& remote, const Choice& choice);

    QList<Mark> marks;

    bool operator==(const GitHubDefaultRepository&) const = default;
};
