#pragma once

// What every benchmark program shares: its output stream, a fatal exit, the median of runs, and
// the reference the git benchmarks compare with.

#include "Services/Process/CommandEnvironment.h"
#include "Services/Process/SystemProcessRunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace Bench {

inline QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

[[noreturn]] inline void fail(const QString& message)
{
    QTextStream(stderr) << message << Qt::endl;
    std::exit(1);
}

inline double median(std::vector<double> values)
{
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The shape of the trees the file-walking benchmarks generate: 20 top folders of 10 middle folders
// of 100 leaves with 10 files each (200,000 files in 20,220 folders), and the marker file written
// once a tree is complete, so a later run reuses it.
namespace GeneratedTree {
constexpr int topFolders = 20;
constexpr int middleFolders = 10;
constexpr int leafFolders = 100;
constexpr int filesPerLeaf = 10;
inline const char* const completeMarker = ".tree-complete-v1";
} // namespace GeneratedTree

// The arguments of a benchmark over a generated tree, "<tree folder> [repetitions]": the folder made
// absolute and the repetitions (5 unless given, at least 1). Without a folder it prints the usage
// and exits.
struct TreeArguments {
    QString root;
    int repetitions = 5;
};

inline TreeArguments treeArguments(const QStringList& arguments)
{
    if (arguments.size() < 2) {
        out() << "usage: " << arguments.value(0) << " <tree folder> [repetitions]" << Qt::endl;
        std::exit(2);
    }
    return {QDir(arguments.at(1)).absolutePath(), std::max(1, arguments.value(2, QStringLiteral("5")).toInt())};
}

// One plain `git status` in each worktree, one after another, with the environment every query of
// the program gets; the milliseconds they took together.
inline double gitStatusOneAfterAnother(const QString& gitPath, const QStringList& worktrees)
{
    using namespace std::chrono_literals;
    SystemProcessRunner runner;
    QElapsedTimer timer;
    timer.start();
    for (const QString& worktree : worktrees) {
        CommandInvocation invocation;
        invocation.executablePath = gitPath;
        invocation.arguments = {QStringLiteral("status")};
        invocation.currentDirectory = worktree;
        invocation.environment = CommandEnvironment::noninteractive();
        invocation.timeout = 60s;
        const auto result = runner.run(invocation);
        if (!result || result->exitCode != 0)
            fail(QStringLiteral("git status failed in ") + worktree);
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace Bench
