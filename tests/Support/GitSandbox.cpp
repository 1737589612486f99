/*
 * Runs the real git binary at a fixed path, in an environment made only of the noninteractive
 * command variables plus a fixed author and committer, with the system configuration skipped. When
 * git exits other than expected, a gtest failure is recorded and nothing is thrown, so the caller
 * goes on with whatever output git gave. The repository helpers all go through git: makeRepository
 * initialises on main and commits README.md, makeBareRepository only initialises, and writeFile
 * puts bytes on disk without git.
 */
#include "Support/GitSandbox.h"

#include "Services/Process/CommandEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

QString GitSandbox::gitPath()
{
    // A fixed path, not a search of PATH: where git lives elsewhere, every run fails.
    return QStringLiteral("/usr/bin/git");
}

QByteArray GitSandbox::run(const QString& directory, const QStringList& arguments, int expectedExit)
{
    // An empty environment rather than the process's own, so only the variables of
    // CommandEnvironment::noninteractive and those inserted below reach git.
    QProcessEnvironment environment;
    const EnvironmentMap base = CommandEnvironment::noninteractive();
    for (auto it = base.cbegin(); it != base.cend(); ++it)
        environment.insert(it.key(), it.value());
    // With the system configuration skipped and the identity fixed here, commits succeed and read
    // alike on any machine.
    environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Test Author"));
    environment.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("author@example.com"));
    environment.insert(QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Test Author"));
    environment.insert(QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("author@example.com"));

    QProcess process;
    process.setProgram(gitPath());
    process.setArguments(arguments);
    process.setWorkingDirectory(directory);
    process.setProcessEnvironment(environment);
    // Standard input is the null device, so a git that would prompt reads end of file instead of
    // waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // Waits at most 60 seconds; the output read afterwards is whatever git wrote by then.
    process.waitForFinished(60'000);
    const QByteArray output = process.readAllStandardOutput();
    // A crash counts as a failure even when the exit code matches; expectedExit lets a caller
    // demand, for example, 1 from a merge that must conflict.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != expectedExit) {
        ADD_FAILURE() << "git " << arguments.join(' ').toStdString() << " in " << directory.toStdString()
                      << " exited " << process.exitCode() << ": "
                      << process.readAllStandardError().toStdString();
    }
    // Returned even after a recorded failure, so callers never get an exception.
    return output;
}

QString GitSandbox::makeRepository(const QString& relative) const
{
    const QString repository = m_folder.makeFolder(relative);
    // The branch name is given so it does not depend on any init.defaultBranch setting.
    git(repository, {"init", "--quiet", "--initial-branch=main"});
    commitFile(repository, "README.md", "hello\n", "initial");
    return repository;
}

void GitSandbox::commitFile(const QString& repository, const QString& relative, const QByteArray& contents,
                            const QString& message) const
{
    writeFile(repository, relative, contents);
    git(repository, {"add", "--", relative});
    git(repository, {"commit", "--quiet", "-m", message});
}

QString GitSandbox::makeBareRepository(const QString& relative) const
{
    const QString repository = m_folder.makeFolder(relative);
    git(repository, {"init", "--quiet", "--bare", "--initial-branch=main"});
    return repository;
}

QString GitSandbox::writeFile(const QString& directory, const QString& relative, const QByteArray& contents) const
{
    const QString target = QDir(directory).filePath(relative);
    // Parent folders are made first, e.g. "hooks" for "hooks/pre-commit".
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    // A short write counts as a failure just as an open that fails does.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        ADD_FAILURE() << "could not write " << target.toStdString();
    return target;
}

QString GitSandbox::revision(const QString& directory, const QString& revision) const
{
    // --verify makes git fail unless the revision names exactly one object; trimmed drops git's
    // trailing newline.
    return QString::fromUtf8(git(directory, {"rev-parse", "--verify", revision})).trimmed();
}

void GitSandbox::installHook(const QString& gitFolder, const QString& name, const QByteArray& script) const
{
    const QString path = writeFile(gitFolder, "hooks/" + name, script);
    // Owner read, write and execute, and read and execute for everyone else, because git runs only
    // hooks it can execute.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}
