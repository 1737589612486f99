// Times a cold start of the program to its first frame and to the first frame showing its content,
// and its resident memory once it lists 200 linked worktrees, against a bare Qt Quick window started
// in the same way in the same run.
//
//   tallowmere_bench_startup <tallowmere> <bare window> [repetitions]
//
// Runs inside a display (scripts/bench startup starts a virtual one). Makes a private home in a
// temporary folder: a watched folder holding 10 repositories with 20 linked worktrees each (beside
// the folder, as worktrees often are), settings past onboarding. Each repetition starts the program
// (TALLOWMERE_STARTUP_REPORT) and then the bare window as new processes and times, from the start
// of the process, the arrival of its "first-frame" line; the program also reports its first frame
// with the root view and the selected section's screen ("content-frame"), when it has listed every
// worktree and its resident memory then, the bare window its resident memory at its first frame.
// One run of each comes first and is not counted, so both find the same warm file cache. After each pair of runs it times one plain `git status` in each of the 210 worktrees, one
// after another. Prints every run, the medians, `listing ratio <time until every worktree is
// listed / time of the 210 git status runs>`, `memory ratio <program / bare window>`,
// `content ratio <program's content frame / bare window's first frame>` and last
// `ratio <program's first frame / bare window's first frame>`.
#include "../BenchSupport.h"
#include "Persistence/WatchedFolderStore.h"
#include "Shared/Foundation/ApplicationSupport.h"
#include "Support/BenchmarkRepositories.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using Bench::fail;
using Bench::median;
using Bench::out;

using namespace std::chrono_literals;

constexpr int Repositories = BenchmarkRepositories::StartupRepositories;
constexpr int WorktreesPerRepository = BenchmarkRepositories::StartupWorktreesPerRepository;
// The main worktree of each repository is listed too.
constexpr int ListedWorktrees = Repositories * (WorktreesPerRepository + 1);

void git(const QString& folder, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("git"), QStringList{QStringLiteral("-c"), QStringLiteral("user.name=Bench"), QStringLiteral("-c"),
                                                     QStringLiteral("user.email=bench@example.com")} + arguments);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail(QStringLiteral("git %1 failed in %2: %3").arg(arguments.join(QLatin1Char(' ')), folder,
                                                            QString::fromLocal8Bit(process.readAllStandardError())));
}

void writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        fail(QStringLiteral("cannot write ") + path);
}

struct Run {
    double firstFrameMs = 0;
    // The bare window has no other.
    std::optional<double> contentFrameMs;
    std::optional<double> listedMs;
    double residentMb = 0;
};

// Starts `program` and reads its report lines, timing each from the start of the process.
Run run(const QString& program, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProgram(program);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start();
    if (!process.waitForStarted(10'000))
        fail(QStringLiteral("cannot start ") + program);
    Run result;
    bool sawFrame = false;
    bool sawMemory = false;
    while (!sawMemory) {
        if (!process.canReadLine() && !process.waitForReadyRead(180'000))
            fail(QStringLiteral("%1 ended without its report: %2").arg(program, QString::fromLocal8Bit(process.readAllStandardError().right(2000))));
        while (process.canReadLine()) {
            const double now = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            const QByteArray line = process.readLine().trimmed();
            if (line == "first-frame") {
                result.firstFrameMs = now;
                sawFrame = true;
            } else if (line == "content-frame") {
                result.contentFrameMs = now;
            } else if (line.startsWith("worktrees ")) {
                if (line.mid(10).toInt() < ListedWorktrees)
                    fail(QStringLiteral("%1 listed only %2 worktrees").arg(program, QString::fromLatin1(line.mid(10))));
                result.listedMs = now;
            } else if (line.startsWith("rss-kb ")) {
                result.residentMb = line.mid(7).toDouble() / 1024.0;
                sawMemory = true;
            }
        }
    }
    if (!sawFrame)
        fail(program + QStringLiteral(" reported no first frame"));
    if (!process.waitForFinished(30'000) || process.exitCode() != 0)
        fail(QStringLiteral("%1 did not end cleanly: %2").arg(program, QString::fromLocal8Bit(process.readAllStandardError().right(2000))));
    return result;
}

QString milliseconds(double value)
{
    return QString::number(value, 'f', 0) + QStringLiteral(" ms");
}

QString megabytes(double value)
{
    return QString::number(value, 'f', 1) + QStringLiteral(" MB");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // One debug line per git status would bury the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("com.tallowmere.app.git.debug=false"));
    if (argc < 3)
        fail(QStringLiteral("usage: tallowmere_bench_startup <tallowmere> <bare window> [repetitions]"));
    const QString program = QString::fromLocal8Bit(argv[1]);
    const QString bareWindow = QString::fromLocal8Bit(argv[2]);
    const int repetitions = argc > 3 ? std::max(1, QByteArray(argv[3]).toInt()) : 5;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        fail(QStringLiteral("no display: run it through scripts/bench startup"));

    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tallowmere-bench-startup-XXXXXX"));
    if (!folder.isValid())
        fail(QStringLiteral("cannot make a temporary folder"));
    const QString home = folder.path() + QStringLiteral("/home");
    const QString config = folder.path() + QStringLiteral("/config");
    const QString data = folder.path() + QStringLiteral("/data");
    const QString runtime = folder.path() + QStringLiteral("/runtime");
    for (const QString& path : {home, config, data, runtime})
        QDir().mkpath(path);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The store below and both programs use the private folders.
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

    QElapsedTimer preparation;
    preparation.start();
    const QStringList worktrees = BenchmarkRepositories::makeStartupRepositories(home, git);
    if (worktrees.size() != ListedWorktrees)
        fail(QStringLiteral("made %1 worktrees").arg(worktrees.size()));
    if (!ApplicationSupport::ensureDirectory(ApplicationSupport::directory()) || !WatchedFolderStore().add(home + QStringLiteral("/src")))
        fail(QStringLiteral("cannot watch the folder"));
    writeFile(config + QStringLiteral("/Tallowmere/Tallowmere.json"), "{\"hasCompletedOnboarding\": true}\n");
    out() << "home: " << Repositories << " repositories with " << Repositories * WorktreesPerRepository
          << " linked worktrees in one watched folder (made in " << preparation.elapsed() << " ms)" << Qt::endl;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The same scene graph backend for both, whatever GL the display offers.
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    QProcessEnvironment programEnvironment = environment;
    programEnvironment.insert(QStringLiteral("TALLOWMERE_STARTUP_REPORT"), QString::number(ListedWorktrees));

    (void)run(program, programEnvironment);
    (void)run(bareWindow, environment);
    std::vector<double> programFrames, programContentFrames, programListed, programMemory, bareFrames, bareMemory, statusSweeps;
    for (int repetition = 1; repetition <= repetitions; ++repetition) {
        const Run tallowmere = run(program, programEnvironment);
        const Run bare = run(bareWindow, environment);
        if (!tallowmere.contentFrameMs)
            fail(QStringLiteral("the program reported no frame with its content"));
        programContentFrames.push_back(*tallowmere.contentFrameMs);
        programFrames.push_back(tallowmere.firstFrameMs);
        programListed.push_back(tallowmere.listedMs.value_or(0));
        programMemory.push_back(tallowmere.residentMb);
        bareFrames.push_back(bare.firstFrameMs);
        bareMemory.push_back(bare.residentMb);
        const double statusSweep = Bench::gitStatusOneAfterAnother(QStringLiteral("/usr/bin/git"), worktrees);
        statusSweeps.push_back(statusSweep);
        out() << "run " << repetition << ": tallowmere first frame " << milliseconds(tallowmere.firstFrameMs) << ", content frame "
              << milliseconds(*tallowmere.contentFrameMs) << ", " << ListedWorktrees << " worktrees listed " << milliseconds(tallowmere.listedMs.value_or(0)) << ", resident "
              << megabytes(tallowmere.residentMb) << "; bare window first frame " << milliseconds(bare.firstFrameMs)
              << ", resident " << megabytes(bare.residentMb) << "; " << ListedWorktrees << " git status one after another "
              << milliseconds(statusSweep) << Qt::endl;
    }
    const double frame = median(programFrames);
    const double contentFrame = median(programContentFrames);
    const double bareFrame = median(bareFrames);
    const double memory = median(programMemory);
    const double bareResident = median(bareMemory);
    out() << "tallowmere (median of " << repetitions << "): first frame " << milliseconds(frame) << ", content frame "
          << milliseconds(contentFrame) << ", worktrees listed "
          << milliseconds(median(programListed)) << ", resident " << megabytes(memory) << Qt::endl;
    out() << "bare Qt Quick window (median of " << repetitions << "): first frame " << milliseconds(bareFrame)
          << ", resident " << megabytes(bareResident) << Qt::endl;
    const double sweep = median(statusSweeps);
    out() << ListedWorktrees << " git status one after another (median of " << repetitions << "): " << milliseconds(sweep)
          << Qt::endl;
    out() << "listing ratio " << QString::number(median(programListed) / sweep, 'f', 2) << Qt::endl;
    out() << "memory ratio " << QString::number(memory / bareResident, 'f', 2) << Qt::endl;
    out() << "content ratio " << QString::number(contentFrame / bareFrame, 'f', 2) << Qt::endl;
    out() << "ratio " << QString::number(frame / bareFrame, 'f', 2) << Qt::endl;
    return 0;
}
