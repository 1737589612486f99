/*
 * Lets a test run one registered check in a second copy of its own executable, as nobody when the
 * tests run as root. Entries are kept by name in one map; `run` starts the executable again with
 * the child flag and the entry's name, and `runIfRequested`, called first in that child, looks the
 * name up and returns its status. The remaining functions prepare folders so that the child, under
 * another user, can reach and use them.
 */
#include "Support/UnprivilegedChild.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <unistd.h>

namespace {
// The child's first argument is this prefix followed by the entry's name:
// "--unprivileged-child=reads" asks for the entry "reads".
const char* const childFlag = "--unprivileged-child=";

// A function-local static is built on first use, so an `add` made during another file's static
// initialisation never finds the map unconstructed.
std::map<QString, UnprivilegedChild::Entry>& entries()
{
    static std::map<QString, UnprivilegedChild::Entry> registered;
    return registered;
}
} // namespace

namespace UnprivilegedChild {

bool add(const QString& name, Entry entry)
{
    // Adding a name twice keeps only the later entry.
    entries()[name] = std::move(entry);
    // Always true, so that the call can initialise a static bool.
    return true;
}

std::optional<int> runIfRequested(int argc, char** argv)
{
    // Anything else is an ordinary test run, and the test main carries on.
    if (argc < 2 || qstrncmp(argv[1], childFlag, qstrlen(childFlag)) != 0)
        return std::nullopt;
    const QString name = QString::fromLocal8Bit(argv[1] + qstrlen(childFlag));
    QStringList arguments;
    for (int index = 2; index < argc; ++index)
        arguments.append(QFile::decodeName(argv[index]));
    const auto found = entries().find(name);
    if (found == entries().end()) {
        std::fprintf(stderr, "No child entry named %s\n", qPrintable(name));
        // 127 when no entry has that name.
        return 127;
    }
    const int status = found->second(arguments);
    // Pushes out what the entry printed before the status goes back, so the parent's read of
    // standard output holds all of it.
    std::fflush(stdout);
    return status;
}

Outcome run(const QString& name, const QStringList& arguments)
{
    const QString self = QCoreApplication::applicationFilePath();
    QStringList childArguments{QString::fromLatin1(childFlag) + name};
    childArguments += arguments;

    QProcess child;
    // As root, setpriv drops to nobody and nogroup and clears supplementary groups; otherwise the
    // child runs as the same user.
    if (::geteuid() == 0) {
        child.setProgram(QStringLiteral("/usr/bin/setpriv"));
        child.setArguments(QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                               QStringLiteral("--clear-groups"), QStringLiteral("--"), self}
            + childArguments);
    } else {
        child.setProgram(self);
        child.setArguments(childArguments);
    }
    // "/" can be entered by any user, so the child never depends on reaching the test's own
    // working folder.
    child.setWorkingDirectory(QStringLiteral("/"));
    child.start();
    Outcome outcome;
    // After 30 seconds the child is killed and waited for; the exit code stays -1.
    if (!child.waitForFinished(30'000)) {
        child.kill();
        child.waitForFinished();
        outcome.errorOutput = QStringLiteral("child did not finish");
        return outcome;
    }
    // A crash also gives -1.
    outcome.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    outcome.output = QString::fromUtf8(child.readAllStandardOutput());
    outcome.errorOutput = QString::fromUtf8(child.readAllStandardError());
    return outcome;
}

void openAsHome(const QString& folder)
{
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::WriteOther
                                      | QFile::ExeOther);
    // The path is a name inside `folder`, so its parent, the folder itself, is opened along with
    // every folder above it up to "/".
    openWayTo(QStringLiteral("/"), QDir(folder).filePath(QStringLiteral("x")));
}

void useHome(const QString& home)
{
    // All six variables get the same folder.
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "TMPDIR"})
        ::setenv(variable, QFile::encodeName(home).constData(), 1);
}

void openWayTo(const QString& root, const QString& path)
{
    // Starts at the parent of `path` and adds search permission for group and others, keeping the
    // existing bits. It climbs one level at a time and also opens `root` before stopping, or stops
    // on leaving `root` or when there is no level above. Root /tmp and path /tmp/a/b/f open
    // /tmp/a/b, /tmp/a and /tmp.
    QDir folder = QFileInfo(path).dir();
    const QString stop = QDir(root).absolutePath();
    for (;;) {
        const QString current = folder.absolutePath();
        QFile::setPermissions(current, QFile::permissions(current) | QFile::ExeOther | QFile::ExeGroup);
        if (current == stop || !current.startsWith(stop) || !folder.cdUp())
            break;
    }
}

} // namespace UnprivilegedChild
