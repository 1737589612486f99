/*
 * Runs one external command through QProcess with an environment built only from the invocation,
 * in a process group of its own. It polls the child in short slices until the child ends, the
 * time-out passes or the stop token is set. Before starting, it rejects a relative executable and
 * any text Qt could not pass byte for byte, and it opens a working folder Qt cannot name so the
 * child can fchdir into it. On time-out or cancellation it signals the whole group and returns a
 * failure; otherwise it returns the exit code and both outputs.
 */
#include "Services/Process/SystemProcessRunner.h"

#include "Shared/Foundation/NumericConversion.h"
#include "Shared/Foundation/PathBytes.h"
#include "Shared/Logging/Log.h"

#include <QDir>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/types.h>
#include <unistd.h>

// Shared by every runner on every thread, and incremented only for children that actually started.
std::atomic<quint64> SystemProcessRunner::s_started{0};

namespace {

using namespace std::chrono;

// Caps each wait, so the stop token, the deadline and the quiet watch are rechecked at least every
// 25 ms.
constexpr milliseconds pollSlice{25};

// A monotonic clock that keeps counting while the computer sleeps.
nanoseconds bootTime()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return seconds(now.tv_sec) + nanoseconds(now.tv_nsec);
}

QProcessEnvironment processEnvironment(const EnvironmentMap& map)
{
    QProcessEnvironment environment; // empty: the child inherits nothing
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        environment.insert(it.key(), it.value());
    return environment;
}

void signalGroup(qint64 pid, int signal)
{
    // A negative pid signals the whole group, whose id equals the child's pid because the child
    // called setpgid(0, 0). A pid of 0 or less is skipped, because kill(0) would signal this
    // program's own group.
    if (pid > 0)
        ::kill(static_cast<pid_t>(-pid), signal);
}

// Waits for the child to end, up to `limit`; returns true when it has.
bool waitForEnd(QProcess& process, milliseconds limit)
{
    const auto deadline = bootTime() + limit;
    while (process.state() != QProcess::NotRunning) {
        const auto remaining = duration_cast<milliseconds>(deadline - bootTime());
        if (remaining <= milliseconds::zero())
            return false;
        // Waits at most one slice plus a millisecond, then rechecks; it returns earlier when the
        // child ends.
        process.waitForFinished(static_cast<int>(std::min(remaining, pollSlice).count()) + 1);
    }
    return true;
}

// A folder opened by its exact bytes, for the child to enter where Qt cannot name it.
class FolderDescriptor {
public:
    explicit FolderDescriptor(const QString& path)
        : m_descriptor(::open(PathBytes::encode(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~FolderDescriptor()
    {
        // -1 when open failed; run reads errno right after construction to report why.
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    FolderDescriptor(const FolderDescriptor&) = delete;
    FolderDescriptor& operator=(const FolderDescriptor&) = delete;
    int get() const { return m_descriptor; }

private:
    int m_descriptor = -1;
};

// Reads a watched command's standard error as it comes and tells the watch; leaves any other
// command's to be read at its end.
class ErrorWatch {
public:
    explicit ErrorWatch(const std::optional<QuietWatch>& watch) : m_watch(watch), m_lastWritten(bootTime()) {}

    void look(QProcess& process)
    {
        // Without a callback, nothing is read during the run, and all() returns standard error
        // whole at the end.
        if (!m_watch || !m_watch->told)
            return;
        const QByteArray more = process.readAllStandardError();
        const auto now = bootTime();
        if (!more.isEmpty()) {
            m_error += more;
            m_lastWritten = now;
            m_quiet = false;
            m_watch->told(m_error, false);
        } else if (!m_quiet && now - m_lastWritten >= duration_cast<nanoseconds>(m_watch->after)) {
            m_quiet = true;
            m_watch->told(m_error, true);
        }
    }

    // Everything the command wrote to its standard error.
    QByteArray all(QProcess& process) { return m_error + process.readAllStandardError(); }

private:
    // A reference, so the optional must outlive this object; in run it is the invocation's own
    // member.
    const std::optional<QuietWatch>& m_watch;
    QByteArray m_error;
    nanoseconds m_lastWritten;
    bool m_quiet = false;
};

} // namespace

SystemProcessRunner::SystemProcessRunner(milliseconds terminationGrace) : m_terminationGrace(terminationGrace) {}

quint64 SystemProcessRunner::startedProcessCount()
{
    return s_started.load();
}

Result<CommandResult> SystemProcessRunner::run(const CommandInvocation& invocation, std::stop_token stop)
{
    const auto start = bootTime();
    const QString name = invocation.displayName();

    // Failures before start carry exit code -1, the code for a command that never ran.
    if (!QDir::isAbsolutePath(invocation.executablePath))
        return std::unexpected(Failure(TallowmereError::commandFailed(
            name, -1, QStringLiteral("The executable path %1 is not absolute.").arg(invocation.executablePath))));

    // Nothing runs with a name it would not get byte for byte: it would name another file.
    for (const QString& text : QStringList{invocation.executablePath} + invocation.arguments) {
        if (!PathBytes::namedExactlyByQt(text))
            return std::unexpected(Failure(TallowmereError::commandFailed(
                name, -1, QStringLiteral("%1 is not valid UTF-8 text and cannot be passed to the command exactly.").arg(text))));
    }

    QProcess process;
    process.setProgram(invocation.executablePath);
    process.setArguments(invocation.arguments);
    process.setProcessEnvironment(processEnvironment(invocation.environment));
    // A working folder Qt cannot name is opened here by its bytes and entered by the child.
    std::optional<FolderDescriptor> folder;
    if (invocation.currentDirectory) {
        // A folder Qt can name goes through Qt; only the other kind needs a descriptor.
        if (PathBytes::namedExactlyByQt(*invocation.currentDirectory)) {
            process.setWorkingDirectory(*invocation.currentDirectory);
        } else {
            folder.emplace(*invocation.currentDirectory);
            if (folder->get() < 0) {
                // errno is saved at once, before any other call can change it.
                const int error = errno;
                return std::unexpected(Failure(TallowmereError::commandFailed(
                    name, -1, QStringLiteral("chdir: %1").arg(QString::fromLocal8Bit(std::strerror(error))))));
            }
        }
    }
    // Reading the null device gives end of file at once, so a child that reads input does not wait
    // for it.
    if (!invocation.standardInput)
        process.setStandardInputFile(QProcess::nullDevice());
    const int folderDescriptor = folder ? folder->get() : -1;
    process.setChildProcessModifier([folderDescriptor] {
        // A group of its own, so a time-out reaches grandchildren (an ssh started by git) too.
        ::setpgid(0, 0);
        // This runs in the child between fork and exec, so it uses only write and _exit, which are
        // async-signal-safe.
        if (folderDescriptor >= 0 && ::fchdir(folderDescriptor) != 0) {
            static constexpr char message[] = "Could not enter the working folder.\n";
            [[maybe_unused]] const auto written = ::write(STDERR_FILENO, message, sizeof message - 1);
            ::_exit(127);
        }
    });

    process.start(QIODevice::ReadWrite);
    // The time-out clock started at the top of run, so the wait for start-up counts against it.
    if (!process.waitForStarted(-1)) {
        return std::unexpected(Failure(TallowmereError::commandFailed(name, -1, process.errorString())));
    }
    s_started.fetch_add(1);
    const qint64 pid = process.processId();

    if (invocation.standardInput) {
        process.write(*invocation.standardInput);
        // Closing the write channel gives the child end of file once the input has been written.
        process.closeWriteChannel();
    }

    enum class Ending { Finished, TimedOut, Cancelled };
    Ending ending = Ending::Finished;
    ErrorWatch watch(invocation.quietWatch);
    // The deadline is measured from the top of run, so the checks and start-up count towards the
    // time-out.
    const auto deadline = start + duration_cast<nanoseconds>(invocation.timeout);
    while (process.state() != QProcess::NotRunning) {
        // Cancellation is checked before the deadline, so a stop requested at the same moment
        // wins.
        if (stop.stop_requested()) {
            ending = Ending::Cancelled;
            break;
        }
        const auto remaining = duration_cast<milliseconds>(deadline - bootTime());
        if (remaining <= milliseconds::zero()) {
            ending = Ending::TimedOut;
            break;
        }
        process.waitForFinished(static_cast<int>(std::min(remaining, pollSlice).count()) + 1);
        watch.look(process);
    }

    if (ending != Ending::Finished) {
        // SIGTERM first, then SIGKILL once m_terminationGrace passes; with the locator's 500 ms, a
        // child that ignores SIGTERM is killed half a second later.
        signalGroup(pid, SIGTERM);
        if (!waitForEnd(process, m_terminationGrace)) {
            signalGroup(pid, SIGKILL);
            process.waitForFinished(-1);
        }
        // Anything left in the group (a grandchild holding on) goes too.
        signalGroup(pid, SIGKILL);
        if (ending == Ending::Cancelled)
            return std::unexpected(Failure::cancellation());
        // The reported time-out is the invocation's seconds truncated to a whole number, so 20.7 s
        // shows as 20.
        return std::unexpected(Failure(TallowmereError::commandTimedOut(
            name, static_cast<double>(NumericConversion::truncatedInt64(invocation.timeout.count())))));
    }

    CommandResult result;
    result.exitCode = process.exitCode();
    result.standardOutput = process.readAllStandardOutput();
    // Any standard error the watch already took comes first, followed by what is still unread.
    result.standardError = QString::fromUtf8(watch.all(process)).trimmed();

    // Whole seconds, truncated, used only for the debug log.
    const auto elapsed = duration_cast<seconds>(bootTime() - start).count();
    qCDebug(Log::git, "%s exited %d in %llds", qUtf8Printable(name), result.exitCode, static_cast<long long>(elapsed));
    return result;
}
