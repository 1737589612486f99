#pragma once

// The repositories the inspection and start-up benchmarks measure, made the same way for the
// benchmarks and for the test that compares the inspection of worktrees on their own with the
// inspection of a repository's worktrees together. Header only: the benchmarks use it without the
// test support library.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

namespace BenchmarkRepositories {

// Runs git in a folder with the given arguments and stops everything when it fails.
using GitCommand = std::function<void(const QString& folder, const QStringList& arguments)>;

// The inspection benchmark's repository: 20 linked worktrees.
constexpr int InspectionWorktrees = 20;
// The first 7 of them already hold every kind the repository has (pushed with an upstream or
// never pushed, ahead of the upstream or not, with untracked files or not); the rest repeat them.
constexpr int InspectionWorktreeKinds = 7;
// The start-up benchmark's: 10 repositories of 20 linked worktrees each, all of one kind.
constexpr int StartupRepositories = 10;
constexpr int StartupWorktreesPerRepository = 20;

inline void writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        qFatal("cannot write %s", qPrintable(path));
}

inline void commitNewFile(const GitCommand& git, const QString& worktree, const QString& name)
{
    writeFile(worktree + QLatin1Char('/') + name, name.toUtf8() + '\n');
    git(worktree, {QStringLiteral("add"), QStringLiteral("--"), name});
    git(worktree, {QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"), name});
}

// In `root`: the bare "remote.git", the clone "project" with a few hundred committed files, and
// its `worktreeCount` linked worktrees in "worktrees": some pushed with an upstream, some ahead,
// some with untracked files, each with ignored files (.env, node_modules, build output). Returns
// the linked worktrees' folders.
inline QStringList makeInspectionRepository(const QString& root, const GitCommand& git,
                                            int worktreeCount = InspectionWorktrees)
{
    const QString remote = root + QStringLiteral("/remote.git");
    const QString seed = root + QStringLiteral("/seed");
    const QString project = root + QStringLiteral("/project");
    QDir().mkpath(remote);
    git(remote, {QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--bare"), QStringLiteral("--initial-branch=main")});
    QDir().mkpath(seed);
    git(seed, {QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--initial-branch=main")});
    writeFile(seed + QStringLiteral("/.gitignore"), ".env\nnode_modules/\nbuild/\n*.log\n");
    for (int folder = 0; folder < 20; ++folder)
        for (int file = 0; file < 15; ++file)
            writeFile(QStringLiteral("%1/src/module%2/file%3.txt").arg(seed).arg(folder).arg(file),
                      QByteArray(200 + 37 * file, static_cast<char>('a' + folder % 26)));
    git(seed, {QStringLiteral("add"), QStringLiteral("--all")});
    git(seed, {QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("initial")});
    git(seed, {QStringLiteral("push"), QStringLiteral("--quiet"), remote, QStringLiteral("main")});
    git(root, {QStringLiteral("clone"), QStringLiteral("--quiet"), remote, project});

    QStringList worktrees;
    for (int index = 0; index < worktreeCount; ++index) {
        const QString name = QStringLiteral("wt-%1").arg(index, 2, 10, QLatin1Char('0'));
        const QString path = root + QStringLiteral("/worktrees/") + name;
        git(project, {QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--quiet"), QStringLiteral("-b"), name,
                      path, QStringLiteral("main")});
        commitNewFile(git, path, name + QStringLiteral(".txt"));
        if (index % 2 == 0)
            git(path, {QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("--set-upstream"),
                       QStringLiteral("origin"), name});
        if (index % 4 == 0)
            commitNewFile(git, path, name + QStringLiteral("-more.txt"));
        if (index % 3 == 0)
            writeFile(path + QStringLiteral("/notes.txt"), "untracked\n");
        writeFile(path + QStringLiteral("/.env"), "TOKEN=1\n");
        writeFile(path + QStringLiteral("/build/out.log"), QByteArray(4096, 'b'));
        for (int file = 0; file < 30; ++file)
            writeFile(QStringLiteral("%1/node_modules/pkg%2/index.js").arg(path).arg(file), QByteArray(512, 'n'));
        worktrees << path;
    }
    return worktrees;
}

// In `home`: the watched folder "src" with `repositories` repositories "service-NN" (no remote, one
// commit), and their linked worktrees (`worktreesPerRepository` each) beside it in
// "worktrees/service-NN/task-N", each on its own branch.
// Returns every worktree's folder, the main ones included.
inline QStringList makeStartupRepositories(const QString& home, const GitCommand& git,
                                           int repositories = StartupRepositories,
                                           int worktreesPerRepository = StartupWorktreesPerRepository)
{
    QStringList worktrees;
    for (int repository = 0; repository < repositories; ++repository) {
        const QString name = QStringLiteral("service-%1").arg(repository, 2, 10, QLatin1Char('0'));
        const QString path = home + QStringLiteral("/src/") + name;
        QDir().mkpath(path);
        git(path, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
        for (int file = 0; file < 20; ++file)
            writeFile(path + QStringLiteral("/src/module-%1.txt").arg(file), QByteArray(4096, static_cast<char>('a' + file % 26)));
        writeFile(path + QStringLiteral("/.gitignore"), "build/\n");
        git(path, {QStringLiteral("add"), QStringLiteral(".")});
        git(path, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Start")});
        worktrees << path;
        for (int worktree = 0; worktree < worktreesPerRepository; ++worktree) {
            const QString branch = QStringLiteral("feature/task-%1").arg(worktree);
            const QString folder = home + QStringLiteral("/worktrees/") + name + QStringLiteral("/task-%1").arg(worktree);
            git(path, {QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-b"), branch, folder});
            worktrees << folder;
        }
    }
    return worktrees;
}

} // namespace BenchmarkRepositories
