// Times the discovery of build output over a generated tree of 100 projects and counts the git
// processes it starts.
//
//   tallowmere_bench_candidates <tree folder> [repetitions]
//
// The tree is made on the first run and kept (a marker file records that it is complete). Four
// projects in five are Git repositories; each project holds dependency and build folders of the
// recognised kinds, some committed, some ignored, some untracked, plus a nested dependency tree
// and ordinary sources that are walked but never offered.
#include "../BenchSupport.h"
#include "Services/BuildOutput/BuildArtifactProvider.h"
#include "Services/FileSystem/DirectorySizeScanner.h"
#include "Services/Process/ExecutableLocator.h"
#include "Services/Process/SystemProcessRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using Bench::median;
using Bench::out;

// The 100 projects are spread over ten group folders. The marker name is declared here, apart from
// the one in BenchSupport.h.
constexpr int Projects = 100;
const char* const CompleteMarker = ".tree-complete-v1";


// Parent folders are made first, so callers can name deep paths directly. The file holds `bytes`
// copies of 'x', and a failed open ends the benchmark with status 1.
void writeFile(const QString& path, int bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        out() << "cannot write " << path << Qt::endl;
        std::exit(1);
    }
    file.write(QByteArray(bytes, 'x'));
}

// Git runs with the system configuration disabled and a fixed author and committer, so the commit
// needs no user setup. It waits with no time limit, and any failure ends the benchmark.
void git(const QString& gitPath, const QString& directory, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    for (const char* variable : {"GIT_AUTHOR_NAME", "GIT_COMMITTER_NAME"})
        environment.insert(QString::fromLatin1(variable), QStringLiteral("Bench"));
    for (const char* variable : {"GIT_AUTHOR_EMAIL", "GIT_COMMITTER_EMAIL"})
        environment.insert(QString::fromLatin1(variable), QStringLiteral("bench@example.com"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(directory);
    process.start(gitPath, arguments);
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        out() << "git " << arguments.join(' ') << " failed in " << directory << ": " << process.readAllStandardError()
              << Qt::endl;
        std::exit(1);
    }
}

void makeProject(const QString& project, int index, const QString& gitPath)
{
    // Every fifth project (indexes 0, 5, 10, …) stays outside Git, which leaves 80 of the 100 as
    // repositories.
    const bool isRepository = index % 5 != 0;
    for (int file = 0; file < 20; ++file)
        writeFile(QStringLiteral("%1/src/module%2/file%3.ts").arg(project).arg(file % 4).arg(file), 2000);
    QDir().mkpath(project);
    {
        QFile ignore(project + QStringLiteral("/.gitignore"));
        ignore.open(QIODevice::WriteOnly);
        // Only node_modules, target and __pycache__ are ignored. build, .next, .venv and any dist
        // left uncommitted are untracked in a repository.
        ignore.write("node_modules/\ntarget/\n__pycache__/\n");
    }
    // Committed in every third project: never offered there.
    for (int file = 0; file < 5; ++file)
        writeFile(QStringLiteral("%1/dist/chunk%2.js").arg(project).arg(file), 4000);
    if (isRepository) {
        git(gitPath, project, {QStringLiteral("init"), QStringLiteral("--quiet")});
        // For example, project 3 commits dist with `git add .`, project 4 commits only src and
        // .gitignore, and projects 0 and 15 are multiples of three but are not repositories, so
        // their dist is never committed.
        if (index % 3 == 0)
            git(gitPath, project, {QStringLiteral("add"), QStringLiteral("--"), QStringLiteral(".")});
        else
            git(gitPath, project, {QStringLiteral("add"), QStringLiteral("--"), QStringLiteral("src"), QStringLiteral(".gitignore")});
        git(gitPath, project, {QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("initial")});
    }
    // Ignored and untracked output, written after the commit.
    for (int package = 0; package < 30; ++package) {
        for (int file = 0; file < 8; ++file)
            writeFile(QStringLiteral("%1/node_modules/pkg%2/lib/file%3.js").arg(project).arg(package).arg(file), 1500);
        if (package % 10 == 0)
            writeFile(QStringLiteral("%1/node_modules/pkg%2/node_modules/inner/index.js").arg(project).arg(package), 500);
    }
    for (int file = 0; file < 40; ++file)
        writeFile(QStringLiteral("%1/target/debug/deps/obj%2.o").arg(project).arg(file), 8000);
    for (int file = 0; file < 10; ++file)
        writeFile(QStringLiteral("%1/build/out%2.o").arg(project).arg(file), 6000);
    writeFile(project + QStringLiteral("/src/module1/__pycache__/mod.cpython-311.pyc"), 3000);
    // Even-numbered projects get a .next folder, and every fourth project also gets a .venv.
    if (index % 2 == 0)
        writeFile(project + QStringLiteral("/.next/cache/webpack.pack"), 50000);
    if (index % 4 == 0)
        writeFile(project + QStringLiteral("/.venv/lib/python3.11/site.py"), 10000);
}

void makeTree(const QString& root, const QString& gitPath)
{
    out() << "generating " << Projects << " projects in " << root << " ..." << Qt::endl;
    QDir(root).removeRecursively();
    for (int index = 0; index < Projects; ++index) {
        // index / 10 places projects 0–9 in group0, 10–19 in group1, and so on; project 37, for
        // example, lands in group3/project37. As in the scanner benchmark, the marker is written
        // last.
        const QString group = QStringLiteral("%1/group%2").arg(root).arg(index / 10);
        makeProject(QStringLiteral("%1/project%2").arg(group).arg(index), index, gitPath);
    }
    QFile marker(root + QLatin1Char('/') + QLatin1String(CompleteMarker));
    marker.open(QIODevice::WriteOnly);
}


// Runs a tool to its end and returns its standard output; any failure ends the benchmark.
QByteArray runTool(const QString& program, const QStringList& arguments)
{
    // Standard input is the null device so the tool cannot wait for input. A ten-minute timeout,
    // an abnormal exit or a nonzero exit code each end the benchmark.
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(600'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        Bench::fail(program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAllStandardError()));
    return process.readAllStandardOutput();
}

// The same search with find: recognised folders down to the provider's depth, never entered,
// nor is Git's own storage. Returns the matches.
QStringList findMatchesWithFind(const QString& root, const QSet<QString>& names)
{
    // -mindepth 1 keeps the root itself out of the matches. -maxdepth is the provider's
    // discoveryDepth plus one, and only directories are considered.
    QStringList arguments{root, QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-maxdepth"),
                          QString::number(BuildArtifactProvider::discoveryDepth + 1), QStringLiteral("-type"),
                          QStringLiteral("d"), QStringLiteral("(")};
    // The set is sorted so the argument list is the same on every run, whatever order the QSet
    // iterates in.
    QStringList sortedNames(names.cbegin(), names.cend());
    sortedNames.sort();
    for (const QString& name : sortedNames) {
        // "-o" goes between names, never before the first one, so names A and B give "( -name A -o
        // -name B )".
        if (arguments.last() != QStringLiteral("("))
            arguments << QStringLiteral("-o");
        arguments << QStringLiteral("-name") << name;
    }
    // A matching folder is printed and pruned, so a nested node_modules inside it is never
    // reported. Any other folder named .git is pruned without printing, and every other folder is
    // walked.
    arguments << QStringLiteral(")") << QStringLiteral("-print") << QStringLiteral("-prune") << QStringLiteral("-o")
              << QStringLiteral("-name") << QStringLiteral(".git") << QStringLiteral("-prune");
    const QByteArray output = runTool(QStringLiteral("/usr/bin/find"), arguments);
    QStringList matches;
    // The output has one path per line. The empty piece after the final newline is skipped.
    for (const QByteArray& line : output.split('\n'))
        if (!line.isEmpty())
            matches.append(QFile::decodeName(line));
    return matches;
}

QString secondsText(double seconds) { return QString::number(seconds * 1000, 'f', 1) + QStringLiteral(" ms"); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // One line per withheld folder would drown the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("com.tallowmere.app.*.debug=false"));
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2) {
        out() << "usage: " << arguments.value(0) << " <tree folder> [repetitions]" << Qt::endl;
        return 2;
    }
    const QString root = QDir(arguments.at(1)).absolutePath();
    const int repetitions = std::max(1, arguments.value(2, QStringLiteral("5")).toInt());
    // When git cannot be located, the locator's error description is printed and the benchmark
    // exits with status 1.
    const auto gitPath = ExecutableLocator(std::nullopt, std::nullopt).locateGit();
    if (!gitPath) {
        out() << gitPath.error().description() << Qt::endl;
        return 1;
    }
    if (!QFile::exists(root + QLatin1Char('/') + QLatin1String(CompleteMarker)))
        makeTree(root, *gitPath);

    // The search and find both use this same name set, which is what makes the match-count check
    // below meaningful.
    QSet<QString> names;
    for (const auto& row : BuildArtifactProvider::recognised())
        names.insert(row.name);
    // The provider runs git through a SystemProcessRunner, so its processes show in the static
    // started-process count read around each discovery.
    const BuildArtifactProvider provider(GitCommandRunner(std::make_shared<SystemProcessRunner>(), *gitPath));

    std::vector<double> searchTimes;
    std::vector<double> findTimes;
    std::vector<double> duTimes;
    std::vector<double> coldTimes;
    std::vector<double> warmTimes;
    qsizetype matches = 0;
    std::size_t offered = 0;
    qint64 offeredBytes = 0;
    quint64 gitProcesses = 0;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        QElapsedTimer timer;
        timer.start();
        // This pass is the name search alone: it measures no sizes and asks Git nothing.
        matches = BuildArtifactProvider::findMatches(root, names, BuildArtifactProvider::discoveryDepth).size();
        searchTimes.push_back(timer.nsecsElapsed() / 1e9);

        // find and du on the same tree and its matches, in turn with the discovery.
        timer.restart();
        const QStringList found = findMatchesWithFind(root, names);
        findTimes.push_back(timer.nsecsElapsed() / 1e9);
        // If find and the search disagree on the count, the benchmark stops, so the timings always
        // cover the same folders.
        if (found.size() != matches)
            Bench::fail(QStringLiteral("find found %1 matches, the search %2").arg(found.size()).arg(matches));
        timer.restart();
        // "--" keeps any matched path from being read as an option. du is run over every match
        // found by find.
        runTool(QStringLiteral("/usr/bin/du"), QStringList{QStringLiteral("-s"), QStringLiteral("-B1"), QStringLiteral("--")} + found);
        duTimes.push_back(timer.nsecsElapsed() / 1e9);

        // A new scanner: every match is walked. Then again with its cache, as a repeated discovery is.
        DirectorySizeScanner scanner(2, std::chrono::seconds(1800));
        // Both passes share one scanner. The first pass fills coldTimes, and the second reuses
        // what the scanner cached and fills warmTimes.
        for (auto* times : {&coldTimes, &warmTimes}) {
            const quint64 before = SystemProcessRunner::startedProcessCount();
            timer.restart();
            const auto found = provider.discover({root}, scanner);
            times->push_back(timer.nsecsElapsed() / 1e9);
            // offered, offeredBytes and gitProcesses are overwritten on each pass, so the printed
            // figures come from the warm pass of the last repetition.
            gitProcesses = SystemProcessRunner::startedProcessCount() - before;
            if (!found) {
                out() << "discovery failed: " << found.error().description() << Qt::endl;
                return 1;
            }
            offered = found->size();
            offeredBytes = 0;
            for (const auto& candidate : *found)
                offeredBytes += candidate.sizeBytes;
        }
    }

    out() << "tree: " << root << " (" << Projects << " projects, " << Projects * 4 / 5 << " of them Git repositories)"
          << Qt::endl;
    // Whatever matched but was not offered is reported as withheld: matches minus offered.
    out() << "matches " << matches << ", offered " << offered << " (" << offeredBytes << " bytes), withheld as tracked "
          << matches - static_cast<qsizetype>(offered) << Qt::endl;
    out() << "search only: median " << secondsText(median(searchTimes)) << Qt::endl;
    out() << "discovery, sizes walked: median " << secondsText(median(coldTimes)) << Qt::endl;
    out() << "discovery, sizes cached: median " << secondsText(median(warmTimes)) << " over " << repetitions << " runs"
          << Qt::endl;
    out() << "git processes per discovery " << gitProcesses << Qt::endl;
    const double find = median(findTimes);
    const double du = median(duTimes);
    out() << "find: median " << secondsText(find) << ", du -s on its matches: median " << secondsText(du) << Qt::endl;
    // The ratio divides the median discovery time with sizes walked by the sum of the find and du
    // medians. A value above 1 means discovery was slower.
    out() << "ratio " << QString::number(median(coldTimes) / (find + du), 'f', 2) << Qt::endl;
    return 0;
}
