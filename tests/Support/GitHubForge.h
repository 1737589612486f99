#pragma once

#include "Support/FakeGitHubCLI.h"
#include "Support/GitSandbox.h"
#include "Support/StandInSsh.h"
#include "Support/TemporaryFolder.h"

#include <QByteArray>
#include <QString>

// Repositories at GitHub's addresses with nothing on the network: the bare repositories
// "<root>/<owner>/<name>.git", which git reaches at "git@github.com:<owner>/<name>.git" through a
// stand-in ssh that serves them, and a stand-in gh, signed in to github.com, that knows them
// (`FakeGitHubCLI::hostRepositoriesIn`): it takes the repository as gh does and refuses a pull
// request whose head branch is not in the repository it is asked about.
class GitHubForge {
public:
    GitHubForge();

    FakeGitHubCLI gh;

    // "git@github.com:<owner>/<name>.git".
    static QString address(const QString& fullName);
    // The bare repository behind `fullName`.
    QString path(const QString& fullName) const;
    // A bare repository `fullName` holding `from`'s branch main; its path.
    QString add(const GitSandbox& sandbox, const QString& fullName, const QString& from) const;
    // `from` moves to `to` (renamed, or handed to an organisation): the bare repository is `to`'s,
    // and `from`'s address, git's and gh's, still reaches it, as GitHub redirects a moved one.
    void move(const QString& from, const QString& to) const;
    // Makes git in `repository` reach these addresses (its core.sshCommand).
    void serve(const GitSandbox& sandbox, const QString& repository) const;
    // Every ref of `fullName`, one "<name> <commit>" line each.
    QByteArray refsOf(const GitSandbox& sandbox, const QString& fullName) const;

    // The layout `gh repo fork --clone` makes of `repository`: origin is the contributor's fork
    // "dev/app", upstream the project "team/app", marked as gh's base repository when `marked`
    // (gh does; a contributor who added upstream by hand has no mark). Both hold main, fetched;
    // origin's HEAD names main.
    void forkAsOrigin(const GitSandbox& sandbox, const QString& repository, bool marked) const;

    // The other layout: the project "team/app" cloned as origin, the contributor's fork "dev/app"
    // added as "fork", where `remote.pushDefault` sends their pushes. Both hold main, fetched.
    void forkPushedByDefault(const GitSandbox& sandbox, const QString& repository) const;

    // The project `fullName` cloned as origin, the only remote, where the user pushes. It holds main,
    // fetched.
    void projectAsOrigin(const GitSandbox& sandbox, const QString& repository, const QString& fullName) const;

    // The project "team/app" as origin at `address`, which may name any host (a GitLab server, an
    // ssh alias): the stand-in ssh serves it whatever host the address names. It holds main, fetched;
    // origin's HEAD names main.
    void projectAt(const GitSandbox& sandbox, const QString& repository, const QString& address) const;

    static inline const QString project = QStringLiteral("team/app");
    static inline const QString fork = QStringLiteral("dev/app");

private:
    TemporaryFolder m_root;
    StandInSsh m_ssh;
};
