#pragma once

#include <QByteArray>
#include <QString>

// A small file system for a test that needs a disk to fill up for real: a tmpfs mounted in a mount
// namespace of the test's own, so that nothing outside sees it and it goes with the test's process
// whatever happens. Mounting needs root (as in CI); elsewhere the test is skipped, saying why.
//
// The test runs itself again in such a child, and makes the disk there:
//
//     if (!SmallDisk::inChild())
//         return SmallDisk::runCurrentTestInChild();
//     SmallDisk disk(2 * 1024 * 1024);
//     if (!disk.mounted())
//         GTEST_SKIP() << disk.problem().toStdString();
class SmallDisk {
public:
    // Whether this process is the child that runs the test on a small disk.
    static bool inChild();
    // Runs the current test again in a child with a mount namespace of its own and makes its
    // outcome this test's: a failure with the child's output, or a skip with its reason.
    static void runCurrentTestInChild();

    // Mounts a tmpfs of `bytes` on a new folder and points TMPDIR there, so that the temporary
    // folders made from now on lie on it. Unmounted, and TMPDIR restored, when destroyed.
    explicit SmallDisk(qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString problem() const { return m_problem; }
    QString path() const { return m_path; }
    qint64 freeBytes() const;
    // Writes a file of its own until only `leaving` bytes are free (or, with 0, until the disk
    // refuses to take more).
    void fill(qint64 leaving = 0) const;

private:
    QString m_path;
    QByteArray m_previousTemporaryFolder;
    bool m_hadTemporaryFolder = false;
    bool m_mounted = false;
    QString m_problem;
};
