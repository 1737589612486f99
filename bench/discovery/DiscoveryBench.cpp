// Times repository discovery over a generated folder tree against `find <root> -name .git -prune`
// on the same tree in the same run.
//
//   tallowmere_bench_discovery [repetitions]
//
// The tree (made afresh in a temporary folder on every run) holds about 50,000 folders, three
// levels deep: 20 groups of 20 projects of 120 folders each, a small file in every project, and
// 200 of the 48,000 leaf folders are repositories (a ".git" folder with some of Git's usual
// sub-folders, and two working folders). Discovery runs with the catalog's depth limit of 4, which reaches every
// folder of the tree. Each tool runs once to warm the caches, then `repetitions` times in
// turn; the medians are compared. The last line is `ratio <discovery time / find time>`.
#include "../BenchSupport.h"
#include "Services/Git/Discovery/RepositoryDiscoveryService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/stat.h>

namespace {

using Bench::median;
using Bench::out;
using Bench::fail;

constexpr int Groups = 20;
constexpr int ProjectsPerGroup = 20;
constexpr int LeavesPerProject = 120;
constexpr int RepositoryEvery = 240; // of the leaves: 48,000 / 240 = 200
const char* const GitFolders[] = {".git", ".git/objects", ".git/refs", ".git/refs/heads", ".git/hooks", "src", "docs"};



int folders = 0;

void makeFolder(const QByteArray& path)
{
    if (::mkdir(path.constData(), 0755) != 0)
        fail(QStringLiteral("cannot make ") + QString::fromLocal8Bit(path));
    ++folders;
}

void writeFile(const QByteArray& path, const QByteArray& contents)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        fail(QStringLiteral("cannot write ") + file.fileName());
}

int generate(const QByteArray& root)
{
    int repositories = 0;
    int leaf = 0;
    for (int group = 0; group < Groups; ++group) {
        const QByteArray groupPath = root + "/group-" + QByteArray::number(group);
        makeFolder(groupPath);
        for (int project = 0; project < ProjectsPerGroup; ++project) {
            const QByteArray projectPath = groupPath + "/project-" + QByteArray::number(project);
            makeFolder(projectPath);
            writeFile(projectPath + "/README.md", "notes\n");
            for (int index = 0; index < LeavesPerProject; ++index, ++leaf) {
                const QByteArray leafPath = projectPath + "/folder-" + QByteArray::number(index);
                makeFolder(leafPath);
                if (leaf % RepositoryEvery != 0)
                    continue;
                for (const char* folder : GitFolders)
                    makeFolder(leafPath + "/" + folder);
                writeFile(leafPath + "/.git/HEAD", "ref: refs/heads/main\n");
                ++repositories;
            }
        }
    }
    return repositories;
}


// Milliseconds of one discovery; `found` gets the number of repositories.
double timeDiscovery(const QString& root, qsizetype& found)
{
    QElapsedTimer timer;
    timer.start();
    const QStringList repositories = RepositoryDiscoveryService().discoverRepositories({root}, 4);
    const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    found = repositories.size();
    return elapsed;
}

double timeFind(const QString& root, qsizetype& found)
{
    QProcess find;
    find.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    find.start(QStringLiteral("/usr/bin/find"), {root, QStringLiteral("-name"), QStringLiteral(".git"), QStringLiteral("-prune")});
    if (!find.waitForFinished(600'000) || find.exitStatus() != QProcess::NormalExit || find.exitCode() != 0)
        fail(QStringLiteral("find failed: ") + QString::fromLocal8Bit(find.readAllStandardError()));
    const QByteArray output = find.readAllStandardOutput();
    const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    found = output.count('\n');
    return elapsed;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;

    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tallowmere-bench-discovery-XXXXXX"));
    if (!folder.isValid())
        fail(QStringLiteral("cannot make a temporary folder"));
    const QString root = folder.path() + QStringLiteral("/tree");
    const QByteArray rootBytes = QFile::encodeName(root);
    QElapsedTimer generation;
    generation.start();
    makeFolder(rootBytes);
    --folders; // the root itself is not counted
    const int repositories = generate(rootBytes);
    out() << "tree: " << folders << " folders beneath the root, " << repositories << " repositories (made in "
          << generation.elapsed() << " ms)" << Qt::endl;

    qsizetype discovered = 0;
    qsizetype pruned = 0;
    timeDiscovery(root, discovered);
    timeFind(root, pruned);
    if (discovered != repositories || pruned != repositories)
        fail(QStringLiteral("found %1 repositories by discovery and %2 by find, expected %3")
                 .arg(discovered)
                 .arg(pruned)
                 .arg(repositories));

    std::vector<double> discoveryTimes;
    std::vector<double> findTimes;
    for (int run = 0; run < repetitions; ++run) {
        discoveryTimes.push_back(timeDiscovery(root, discovered));
        findTimes.push_back(timeFind(root, pruned));
    }
    const double discovery = median(discoveryTimes);
    const double find = median(findTimes);
    out() << QStringLiteral("discovery: %1 ms (median of %2)").arg(discovery, 0, 'f', 1).arg(repetitions) << Qt::endl;
    out() << QStringLiteral("find -name .git -prune: %1 ms (median of %2)").arg(find, 0, 'f', 1).arg(repetitions) << Qt::endl;
    out() << QStringLiteral("ratio %1").arg(discovery / find, 0, 'f', 2) << Qt::endl;
    return 0;
}
