// Times the survey a cleanup takes before it removes a worktree against `find <worktree> | wc -l`
// on one generated worktree whose ignored node_modules holds 200,000 files, warm cache.
//
//   tallowmere_bench_survey <tree folder> [repetitions]
//
// The worktree (a repository with node_modules ignored, 200,000 empty files in 20,220 folders
// beneath it) is made on the first run and kept; a marker file inside records that it is complete.
#include "../BenchSupport.h"
#include "Services/Cleanup/RemovalChecks/WorktreeSurvey.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Bench::median;
using Bench::out;

using Bench::GeneratedTree::completeMarker;
using Bench::GeneratedTree::filesPerLeaf;
using Bench::GeneratedTree::leafFolders;
using Bench::GeneratedTree::middleFolders;
using Bench::GeneratedTree::topFolders;

// Runs git in the folder and waits with no time limit; a run that does not exit normally with code
// 0 ends the benchmark with git's error output.
void git(const QString& folder, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("git"), arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        Bench::fail(QStringLiteral("git ") + arguments.join(' ') + QStringLiteral(" failed: ") + process.readAllStandardError());
}

// Builds the tree from nothing each time: anything already at `root` is removed first, so a tree
// left half made by an interrupted run is never reused.
void makeWorktree(const QString& root)
{
    out() << "generating worktree in " << root << " ..." << Qt::endl;
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    git(root, {QStringLiteral("init"), QStringLiteral("--quiet")});
    QFile ignore(root + QStringLiteral("/.gitignore"));
    if (!ignore.open(QIODevice::WriteOnly) || ignore.write("node_modules/\n") < 0)
        Bench::fail(QStringLiteral("cannot write .gitignore"));
    ignore.close();
    git(root, {QStringLiteral("add"), QStringLiteral(".gitignore")});
    // The identity is passed on the command line so the commit works even where git has no user
    // configured.
    git(root, {QStringLiteral("-c"), QStringLiteral("user.name=bench"), QStringLiteral("-c"), QStringLiteral("user.email=bench@example.com"),
               QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("ignore")});
    for (int top = 0; top < topFolders; ++top) {
        for (int middle = 0; middle < middleFolders; ++middle) {
            for (int leaf = 0; leaf < leafFolders; ++leaf) {
                const QString folder =
                    QStringLiteral("%1/node_modules/pkg%2/lib%3/dist%4").arg(root).arg(top).arg(middle).arg(leaf);
                QDir().mkpath(folder);
                for (int file = 0; file < filesPerLeaf; ++file) {
                    // Each file is made empty with a bare open and close; O_TRUNC also empties a
                    // file that is already there.
                    const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/file%1.js").arg(file)).constData(),
                                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                    if (fd < 0)
                        Bench::fail(QStringLiteral("cannot write in ") + folder);
                    ::close(fd);
                }
            }
        }
    }
    // The marker is written only after every file exists, so its presence means the tree is
    // complete and later runs skip generation.
    QFile marker(root + QLatin1Char('/') + QLatin1String(completeMarker));
    marker.open(QIODevice::WriteOnly);
    ::sync();
}

// The timer stops before the refusal is checked, so only the survey itself is timed; a refusal
// ends the benchmark.
double timeSurvey(const QString& root)
{
    QElapsedTimer timer;
    timer.start();
    const WorktreeSurvey survey = WorktreeSurvey::of(root);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (survey.refusal())
        Bench::fail(QStringLiteral("the survey refused: ") + *survey.refusal());
    return seconds;
}

// The time covers starting the shell, `find` and `wc` as well as the walk. `lines` is overwritten
// on every call, so the count printed is the last run's.
double timeFind(const QString& root, qint64* lines)
{
    QProcess shell;
    QElapsedTimer timer;
    timer.start();
    // The root is passed as `$1`, with "sh" as `$0`, so the shell never parses the path itself and
    // spaces or quotes in it do no harm.
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("find \"$1\" | wc -l"), QStringLiteral("sh"), root});
    shell.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
        Bench::fail(QStringLiteral("find failed: ") + shell.readAllStandardError());
    *lines = shell.readAllStandardOutput().trimmed().toLongLong();
    return seconds;
}

// Seconds to milliseconds with one decimal, for example 0.01234 s gives "12.3 ms".
QString secondsText(double seconds) { return QString::number(seconds * 1000, 'f', 1) + QStringLiteral(" ms"); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const auto [root, repetitions] = Bench::treeArguments(application.arguments());
    // A tree without the marker counts as missing and is made again.
    if (!QFile::exists(root + QLatin1Char('/') + QLatin1String(completeMarker)))
        makeWorktree(root);

    qint64 lines = 0;
    // Warm the cache with one untimed pass of each.
    timeSurvey(root);
    timeFind(root, &lines);

    std::vector<double> surveyTimes;
    std::vector<double> findTimes;
    // Survey and find alternate within each repetition, so a drift in the machine's state affects
    // both series alike.
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        surveyTimes.push_back(timeSurvey(root));
        findTimes.push_back(timeFind(root, &lines));
    }
    const double surveyMedian = median(surveyTimes);
    const double findMedian = median(findTimes);
    out() << "worktree: " << root << " (" << lines << " paths)" << Qt::endl;
    out() << "survey median " << secondsText(surveyMedian) << ", find | wc -l median " << secondsText(findMedian) << " over "
          << repetitions << " runs" << Qt::endl;
    // Below 1 means the survey is faster than find: a 30 ms survey against a 20 ms find prints
    // "ratio 1.50".
    out() << "ratio " << QString::number(surveyMedian / findMedian, 'f', 2) << Qt::endl;
    return 0;
}
