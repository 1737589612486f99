/*
 * Lets a test run on a small tmpfs. runCurrentTestInChild() reruns only the current test in a
 * child copy of the program inside a private mount namespace made by unshare, so the mount never
 * reaches the host. The child is marked by an environment variable that inChild() checks. In the
 * child, SmallDisk mounts a tmpfs of the given size in a fresh temporary folder and points TMPDIR
 * there for its lifetime. freeBytes() and fill() measure and use up the space on it. The parent
 * turns the child's exit status and gtest output into a pass, skip or failure.
 */
#include "Support/SmallDisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <limits>

namespace {

const char* const childVariable = "TALLOWMERE_SMALL_DISK_CHILD";
const QString unsharePath = QStringLiteral("/usr/bin/unshare");

} // namespace

bool SmallDisk::inChild()
{
    return qEnvironmentVariableIsSet(childVariable);
}

void SmallDisk::runCurrentTestInChild()
{
    // Without root the test is skipped rather than failed.
    if (::geteuid() != 0)
        GTEST_SKIP() << "Mounting a small file system needs root (CI runs the tests as root); skipped here.";
    if (!QFileInfo(unsharePath).isExecutable())
        GTEST_SKIP() << "No " << unsharePath.toStdString() << " to make a mount namespace with; skipped here.";
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // "Suite.Test", used below as the gtest filter so the child runs this one test.
    const QString name = QString::fromUtf8(test->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(test->name());

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Private propagation keeps the child's mounts from spreading back to the parent's namespace.
    child.start(unsharePath, {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                              QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + name});
    // After 55 seconds the child is killed and the test fails with whatever output it produced.
    if (!child.waitForFinished(55'000)) {
        child.kill();
        child.waitForFinished();
        FAIL() << "the test did not finish on the small disk: " << child.readAll().toStdString();
    }
    const QString output = QString::fromUtf8(child.readAll());
    // A nonzero exit whose output contains "unshare failed" means the namespace could not be made,
    // which counts as a skip.
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() != 0 && output.contains(QLatin1String("unshare failed")))
        GTEST_SKIP() << "No mount namespace can be made here (" << output.trimmed().toStdString() << "); skipped.";
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        FAIL() << "on the small disk:\n" << output.toStdString();
    // A skip inside the child makes the parent test skip too.
    if (output.contains(QLatin1String("[  SKIPPED ]")))
        GTEST_SKIP() << "on the small disk:\n" << output.toStdString();
    // Requiring the OK line catches a child that ran no test at all and still exited 0.
    if (!output.contains(QLatin1String("[       OK ] ") + name))
        FAIL() << "the test did not run on the small disk:\n" << output.toStdString();
}

SmallDisk::SmallDisk(qint64 bytes)
{
    QByteArray folder = QFile::encodeName(QDir::tempPath() + QStringLiteral("/tallowmere-small-disk-XXXXXX"));
    // mkdtemp replaces the XXXXXX in the buffer itself, so `folder` then holds the real path.
    if (!::mkdtemp(folder.data())) {
        m_problem = QStringLiteral("could not make a folder to mount on: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_path = QFile::decodeName(folder);
    // For bytes = 1048576 this gives "size=1048576,mode=0755".
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        m_problem = QStringLiteral("could not mount a small file system: ") + QString::fromLocal8Bit(std::strerror(errno));
        ::rmdir(folder.constData());
        return;
    }
    m_mounted = true;
    // Remembers whether TMPDIR was set at all, so that an unset variable is restored as unset and
    // not as empty.
    m_hadTemporaryFolder = qEnvironmentVariableIsSet("TMPDIR");
    m_previousTemporaryFolder = qgetenv("TMPDIR");
    // On Unix QDir::tempPath() reads TMPDIR, so temporary folders made from here on land on the
    // small disk.
    qputenv("TMPDIR", folder);
}

SmallDisk::~SmallDisk()
{
    if (!m_mounted)
        return;
    // TMPDIR is restored before the mount goes away.
    if (m_hadTemporaryFolder)
        qputenv("TMPDIR", m_previousTemporaryFolder);
    else
        qunsetenv("TMPDIR");
    // MNT_DETACH unmounts even if files on the disk are still open.
    const QByteArray folder = QFile::encodeName(m_path);
    ::umount2(folder.constData(), MNT_DETACH);
    ::rmdir(folder.constData());
}

qint64 SmallDisk::freeBytes() const
{
    struct statvfs space {};
    if (::statvfs(QFile::encodeName(m_path).constData(), &space) != 0)
        return -1;
    // Blocks available to unprivileged users times the fragment size, e.g. 256 × 4096 = 1048576
    // bytes.
    return qint64(space.f_bavail) * qint64(space.f_frsize);
}

void SmallDisk::fill(qint64 leaving) const
{
    QByteArray name = QFile::encodeName(m_path) + "/filler-XXXXXX";
    const int descriptor = ::mkstemp(name.data());
    ASSERT_GE(descriptor, 0) << std::strerror(errno);
    const QByteArray zeros(64 * 1024, '\0');
    // With a positive `leaving`, writes until that much is left, e.g. 1048576 free and leaving
    // 4096 means 1044480 to write. Otherwise the target is unlimited and writing goes on until the
    // disk refuses.
    qint64 left = leaving > 0 ? freeBytes() - leaving : std::numeric_limits<qint64>::max();
    while (left > 0) {
        // Writes at most 64 KiB at a time; the last piece is cut down to what is left.
        const ssize_t written = ::write(descriptor, zeros.constData(), static_cast<size_t>(std::min<qint64>(left, zeros.size())));
        if (written < 0 && errno == EINTR)
            continue;
        // Stops at the first error or zero-byte write, normally because the disk is full.
        if (written <= 0)
            break;
        left -= written;
    }
    ::close(descriptor);
    // Only a full fill, with leaving 0, is checked to have left no free space at all.
    if (leaving == 0) {
        ASSERT_EQ(freeBytes(), 0);
    }
}
