#include "Support/GitHubForge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

GitHubForge::GitHubForge() : m_ssh(StandInSsh::servingRepositoriesIn(m_root.path()))
{
    gh.hostRepositoriesIn(m_root.path());
    gh.answer("version", {FakeGitHubCLI::versionOutput()});
    gh.answer("auth-status", {{}, FakeGitHubCLI::signedInStatus("github.com")});
}

QString GitHubForge::address(const QString& fullName)
{
    return QStringLiteral("git@github.com:") + fullName + QStringLiteral(".git");
}

QString GitHubForge::path(const QString& fullName) const
{
    return m_root.filePath(fullName + QStringLiteral(".git"));
}

QString GitHubForge::add(const GitSandbox& sandbox, const QString& fullName, const QString& from) const
{
    const QString bare = path(fullName);
    QDir().mkpath(bare);
    sandbox.git(bare, {"init", "--quiet", "--bare", "--initial-branch=main"});
    // Only main is pushed, so the bare repository starts with that one branch.
    sandbox.git(from, {"push", "--quiet", bare, "main:main"});
    return bare;
}

void GitHubForge::move(const QString& from, const QString& to) const
{
    QDir().mkpath(QFileInfo(path(to)).path());
    // The old path becomes a symlink to the new one, so the former address still reaches the
    // repository.
    QDir().rename(path(from), path(to));
    QFile::link(path(to), path(from));
}

void GitHubForge::serve(const GitSandbox& sandbox, const QString& repository) const
{
    sandbox.git(repository, {"config", "core.sshCommand", m_ssh.path()});
}

QByteArray GitHubForge::refsOf(const GitSandbox& sandbox, const QString& fullName) const
{
    return sandbox.git(path(fullName), {"for-each-ref", "--format=%(refname) %(objectname)"});
}

void GitHubForge::forkAsOrigin(const GitSandbox& sandbox, const QString& repository, bool marked) const
{
    add(sandbox, project, repository);
    add(sandbox, fork, repository);
    serve(sandbox, repository);
    sandbox.git(repository, {"remote", "set-url", "origin", address(fork)});
    sandbox.git(repository, {"remote", "add", "upstream", address(project)});
    if (marked)
        sandbox.git(repository, {"config", "remote.upstream.gh-resolved", "base"});
    sandbox.git(repository, {"fetch", "--quiet", "--all"});
    // Sets origin/HEAD and main's upstream, which a fetch alone does not, so the repository looks
    // cloned from the fork.
    sandbox.git(repository, {"remote", "set-head", "origin", "main"});
    sandbox.git(repository, {"branch", "--quiet", "--set-upstream-to=origin/main", "main"});
}

void GitHubForge::forkPushedByDefault(const GitSandbox& sandbox, const QString& repository) const
{
    add(sandbox, project, repository);
    add(sandbox, fork, repository);
    serve(sandbox, repository);
    sandbox.git(repository, {"remote", "set-url", "origin", address(project)});
    sandbox.git(repository, {"remote", "add", "fork", address(fork)});
    // Pushes go to the fork by default, while origin and fetches stay with the project.
    sandbox.git(repository, {"config", "remote.pushDefault", "fork"});
    sandbox.git(repository, {"fetch", "--quiet", "--all"});
}

void GitHubForge::projectAsOrigin(const GitSandbox& sandbox, const QString& repository, const QString& fullName) const
{
    add(sandbox, fullName, repository);
    serve(sandbox, repository);
    sandbox.git(repository, {"remote", "set-url", "origin", address(fullName)});
    sandbox.git(repository, {"fetch", "--quiet", "--all"});
}

void GitHubForge::projectAt(const GitSandbox& sandbox, const QString& repository, const QString& address) const
{
    add(sandbox, project, repository);
    serve(sandbox, repository);
    sandbox.git(repository, {"remote", "set-url", "origin", address});
    sandbox.git(repository, {"fetch", "--quiet", "origin"});
    sandbox.git(repository, {"remote", "set-head", "origin", "main"});
    sandbox.git(repository, {"branch", "--quiet", "--set-upstream-to=origin/main", "main"});
}
