// Times the full inspection of the linked worktrees of one generated repository against one
// plain `git status` in each of them, run one after another.
//
//   tallowmere_bench_inspection [repetitions]
//
// The repository (made afresh in a temporary folder on every run, see BenchmarkRepositories.h)
// has a bare repository as its origin, a few hundred committed files, and 20 linked worktrees:
// some pushed with an upstream, some ahead, some with untracked files, each with ignored files
// (.env, node_modules, build output). The worktrees are inspected as the catalog inspects them:
// what they share asked once, then side by side on one thread per core (at most 8); the same
// once more on one thread, for comparison. Every repetition uses a new size scanner, so each
// inspection measures its worktree. Prints the processes and the milliseconds per worktree, where
// the time goes by query, and last `ratio <inspection time per worktree / time of one plain git
// status on the same worktree>`.
#include "../BenchSupport.h"
#include "Services/FileSystem/DirectorySizeScanner.h"
#include "Services/Git/Inspection/FileSystemActivityDetector.h"
#include "Services/Git/Inspection/GitWorktreeInspector.h"
#include "Services/Git/Inspection/SharedRepositoryFacts.h"
#include "Services/Process/CommandEnvironment.h"
#include "Services/Process/SystemProcessRunner.h"
#include "Shared/Foundation/ParallelWork.h"
#include "Support/BenchmarkRepositories.h"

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

constexpr int WorktreeCount = BenchmarkRepositories::InspectionWorktrees;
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
    const QStringList worktrees = BenchmarkRepositories::makeInspectionRepository(root.path(), git);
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

    // Asks what the worktrees share, then inspects them on `threads` threads; returns the
    // milliseconds per worktree and the processes started.
    QMap<WorktreeSafety, int> verdicts;
    const auto inspectAll = [&](std::size_t threads, bool countVerdicts) {
        const GitWorktreeInspector inspector(gitRunner, std::make_shared<DirectorySizeScanner>(2, 600s), detector);
        const quint64 startedBefore = SystemProcessRunner::startedProcessCount();
        QElapsedTimer timer;
        timer.start();
        const auto shared = inspector.shareRepository(*listed);
        if (!shared)
            fail(QStringLiteral("the worktrees share nothing"));
        std::vector<Worktree> inspected(static_cast<std::size_t>(entries.size()));
        runInParallel(inspected.size(), threads, [&](std::size_t index) {
            inspected[index] = inspector.inspectInRepository(entries.at(static_cast<qsizetype>(index)), project,
                                                             WorktreeInspectionOptions{}, shared.get());
        });
        const double milliseconds = double(timer.nsecsElapsed()) / 1e6 / WorktreeCount;
        for (const Worktree& worktree : inspected) {
            if (worktree.inspectionError)
                fail(worktree.path + QStringLiteral(": ") + *worktree.inspectionError);
            if (countVerdicts)
                ++verdicts[worktree.safety];
        }
        return std::pair(milliseconds, SystemProcessRunner::startedProcessCount() - startedBefore);
    };

    const std::size_t threads = parallelWorkThreads();
    std::vector<double> inspectionMilliseconds;
    std::vector<double> oneThreadMilliseconds;
    quint64 processes = 0;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        const auto [milliseconds, started] = inspectAll(threads, repetition == 0);
        inspectionMilliseconds.push_back(milliseconds);
        processes = started;
    }
    const QMap<QString, double> byQuery = runner->milliseconds();
    for (int repetition = 0; repetition < repetitions; ++repetition)
        oneThreadMilliseconds.push_back(inspectAll(1, false).first);

    std::vector<double> statusMilliseconds;
    for (int repetition = 0; repetition < repetitions; ++repetition)
        statusMilliseconds.push_back(Bench::gitStatusOneAfterAnother(GitPath, worktrees) / WorktreeCount);

    const double inspection = median(inspectionMilliseconds);
    const double status = median(statusMilliseconds);
    out() << "verdicts:";
    for (auto it = verdicts.cbegin(); it != verdicts.cend(); ++it)
        out() << ' ' << toRaw(it.key()) << '=' << it.value();
    out() << Qt::endl;
    out() << "milliseconds per worktree by query (mean over " << repetitions << " repetitions):" << Qt::endl;
    for (auto it = byQuery.cbegin(); it != byQuery.cend(); ++it)
        out() << "  git " << it.key() << ": " << QString::number(it.value() / repetitions / WorktreeCount, 'f', 1) << Qt::endl;
    out() << "processes per worktree " << QString::number(double(processes) / WorktreeCount, 'f', 2)
          << " (what the worktrees share asked once, then git status, and rev-list where HEAD and its upstream differ)"
          << Qt::endl;
    out() << "milliseconds per worktree on one thread " << QString::number(median(oneThreadMilliseconds), 'f', 1) << Qt::endl;
    out() << "milliseconds per worktree side by side (" << threads << " threads) " << QString::number(inspection, 'f', 1)
          << Qt::endl;
    out() << "git status milliseconds per worktree " << QString::number(status, 'f', 1) << Qt::endl;
    out() << "ratio " << QString::number(inspection / status, 'f', 1) << Qt::endl;
    return 0;
}
