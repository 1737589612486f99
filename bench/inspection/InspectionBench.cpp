// Times the full inspection of the linked worktrees of one generated repository against one
// plain `git status` in each of them.
//
//   tallowmere_bench_inspection [repetitions]
//
// The repository (made afresh in a temporary folder on every run) has a bare repository as its
// origin, a few hundred committed files, and 20 linked worktrees: some pushed with an upstream,
// some ahead, some with untracked files, each with ignored files (.env, node_modules, build
// output). Every repetition uses a new size scanner, so each inspection measures its worktree.
// Prints the processes and the milliseconds per worktree, where the time goes by query, and
// last `ratio <inspection time per worktree / time of one plain git status on the same worktree>`.
#include "../BenchSupport.h"
#include "Services/FileSystem/DirectorySizeScanner.h"
#include "Services/Git/FileSystemActivityDetector.h"
#include "Services/Git/GitWorktreeInspector.h"
#include "Services/Process/CommandEnvironment.h"
#include "Services/Process/SystemProcessRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

using Bench::median;
using Bench::out;
using Bench::fail;

using namespace std::chrono_literals;

constexpr int WorktreeCount = 20;
constexpr int CommittedFolders = 20;
constexpr int FilesPerFolder = 15;
const QString GitPath = QStringLiteral("/usr/bin/git");



void git(const QString& directory, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
    for (const char* key : {"GIT_AUTHOR_NAME", "GIT_COMMITTER_NAME"})
        environment.insert(QString::fromLatin1(key), QStringLiteral("Bench"));
    for (const char* key : {"GIT_AUTHOR_EMAIL", "GIT_COMMITTER_EMAIL"})
        environment.insert(QString::fromLatin1(key), QStringLiteral("bench@example.com"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(directory);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(GitPath, arguments);
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail(QStringLiteral("git %1 failed in %2: %3")
                 .arg(arguments.join(QLatin1Char(' ')), directory, QString::fromUtf8(process.readAllStandardError())));
}

void write(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        fail(QStringLiteral("cannot write ") + path);
}

void commitNewFile(const QString& worktree, const QString& name)
{
    write(worktree + QLatin1Char('/') + name, name.toUtf8() + '\n');
    git(worktree, {QStringLiteral("add"), QStringLiteral("--"), name});
    git(worktree, {QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"), name});
}

// The repository and its worktrees; returns the linked worktrees' folders.
QStringList makeRepository(const QString& root)
{
    const QString remote = root + QStringLiteral("/remote.git");
    const QString seed = root + QStringLiteral("/seed");
    const QString project = root + QStringLiteral("/project");
    QDir().mkpath(remote);
    git(remote, {QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--bare"), QStringLiteral("--initial-branch=main")});
    QDir().mkpath(seed);
    git(seed, {QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--initial-branch=main")});
    write(seed + QStringLiteral("/.gitignore"), ".env\nnode_modules/\nbuild/\n*.log\n");
    for (int folder = 0; folder < CommittedFolders; ++folder)
        for (int file = 0; file < FilesPerFolder; ++file)
            write(QStringLiteral("%1/src/module%2/file%3.txt").arg(seed).arg(folder).arg(file),
                  QByteArray(200 + 37 * file, 'a' + char(folder % 26)));
    git(seed, {QStringLiteral("add"), QStringLiteral("--all")});
    git(seed, {QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("initial")});
    git(seed, {QStringLiteral("push"), QStringLiteral("--quiet"), remote, QStringLiteral("main")});
    git(root, {QStringLiteral("clone"), QStringLiteral("--quiet"), remote, project});

    QStringList worktrees;
    for (int index = 0; index < WorktreeCount; ++index) {
        const QString name = QStringLiteral("wt-%1").arg(index, 2, 10, QLatin1Char('0'));
        const QString path = root + QStringLiteral("/worktrees/") + name;
        git(project, {QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--quiet"), QStringLiteral("-b"), name,
                      path, QStringLiteral("main")});
        commitNewFile(path, name + QStringLiteral(".txt"));
        if (index % 2 == 0)
            git(path, {QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("--set-upstream"),
                       QStringLiteral("origin"), name});
        if (index % 4 == 0)
            commitNewFile(path, name + QStringLiteral("-more.txt"));
        if (index % 3 == 0)
            write(path + QStringLiteral("/notes.txt"), "untracked\n");
        write(path + QStringLiteral("/.env"), "TOKEN=1\n");
        write(path + QStringLiteral("/build/out.log"), QByteArray(4096, 'b'));
        for (int file = 0; file < 30; ++file)
            write(QStringLiteral("%1/node_modules/pkg%2/index.js").arg(path).arg(file), QByteArray(512, 'n'));
        worktrees << path;
    }
    return worktrees;
}

// The real runner, with the time each kind of query took.
class TimedRunner final : public ProcessRunning {
public:
    Result<CommandResult> run(const CommandInvocation& invocation, std::stop_token stop) override
    {
        const auto start = std::chrono::steady_clock::now();
        auto result = m_runner.run(invocation, std::move(stop));
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        const QString kind = invocation.arguments.mid(0, 2).join(QLatin1Char(' '));
        std::lock_guard lock(m_mutex);
        m_milliseconds[kind] += took.count();
        return result;
    }
    QMap<QString, double> milliseconds() const
    {
        std::lock_guard lock(m_mutex);
        return m_milliseconds;
    }

private:
    SystemProcessRunner m_runner;
    mutable std::mutex m_mutex;
    QMap<QString, double> m_milliseconds;
};


} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // One debug line per command would bury the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("com.tallowmere.app.git.debug=false"));
    const int repetitions = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;

    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tallowmere-bench-inspection-XXXXXX"));
    if (!root.isValid())
        fail(QStringLiteral("cannot make a temporary folder"));
    out() << "making a repository with " << WorktreeCount << " linked worktrees in " << root.path() << Qt::endl;
    const QStringList worktrees = makeRepository(root.path());
    const QString project = root.path() + QStringLiteral("/project");

    auto runner = std::make_shared<TimedRunner>();
    const GitCommandRunner gitRunner(runner, GitPath);
    const auto detector = std::make_shared<FileSystemActivityDetector>();
    auto listed = GitWorktreeInspector(gitRunner, std::make_shared<DirectorySizeScanner>(2, 600s), detector)
                      .listWorktrees(project);
    if (!listed)
        fail(listed.error().description());
    QList<GitWorktreeEntry> entries;
    for (const GitWorktreeEntry& entry : *listed)
        if (!entry.isMain)
            entries << entry;
    if (entries.size() != WorktreeCount)
        fail(QStringLiteral("git lists %1 linked worktrees").arg(entries.size()));

    std::vector<double> inspectionMilliseconds;
    quint64 processes = 0;
    QMap<WorktreeSafety, int> verdicts;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        const GitWorktreeInspector inspector(gitRunner, std::make_shared<DirectorySizeScanner>(2, 600s), detector);
        const quint64 startedBefore = SystemProcessRunner::startedProcessCount();
        QElapsedTimer timer;
        timer.start();
        for (const GitWorktreeEntry& entry : entries) {
            const Worktree worktree = inspector.inspect(entry, project, WorktreeInspectionOptions{});
            if (worktree.inspectionError)
                fail(entry.path + QStringLiteral(": ") + *worktree.inspectionError);
            if (repetition == 0)
                ++verdicts[worktree.safety];
        }
        inspectionMilliseconds.push_back(double(timer.nsecsElapsed()) / 1e6 / WorktreeCount);
        processes = SystemProcessRunner::startedProcessCount() - startedBefore;
    }
    const QMap<QString, double> byQuery = runner->milliseconds();

    // One plain `git status` in each worktree, with the environment every query gets.
    SystemProcessRunner plain;
    std::vector<double> statusMilliseconds;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        QElapsedTimer timer;
        timer.start();
        for (const QString& worktree : worktrees) {
            CommandInvocation invocation;
            invocation.executablePath = GitPath;
            invocation.arguments = {QStringLiteral("status")};
            invocation.currentDirectory = worktree;
            invocation.environment = CommandEnvironment::noninteractive();
            invocation.timeout = 60s;
            const auto result = plain.run(invocation);
            if (!result || result->exitCode != 0)
                fail(QStringLiteral("git status failed in ") + worktree);
        }
        statusMilliseconds.push_back(double(timer.nsecsElapsed()) / 1e6 / WorktreeCount);
    }

    const double inspection = median(inspectionMilliseconds);
    const double status = median(statusMilliseconds);
    out() << "verdicts:";
    for (auto it = verdicts.cbegin(); it != verdicts.cend(); ++it)
        out() << ' ' << toRaw(it.key()) << '=' << it.value();
    out() << Qt::endl;
    out() << "milliseconds per worktree by query (mean over " << repetitions << " repetitions):" << Qt::endl;
    for (auto it = byQuery.cbegin(); it != byQuery.cend(); ++it)
        out() << "  git " << it.key() << ": " << QString::number(it.value() / repetitions / WorktreeCount, 'f', 1) << Qt::endl;
    out() << "processes per worktree " << QString::number(double(processes) / WorktreeCount, 'f', 1) << Qt::endl;
    out() << "milliseconds per worktree " << QString::number(inspection, 'f', 1) << Qt::endl;
    out() << "git status milliseconds per worktree " << QString::number(status, 'f', 1) << Qt::endl;
    out() << "ratio " << QString::number(inspection / status, 'f', 1) << Qt::endl;
    return 0;
}
