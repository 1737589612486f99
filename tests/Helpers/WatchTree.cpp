// Watches one folder with the file-system event monitor while inotify allows only a few watches,
// to show how the monitor gets on when it runs out of them.
//
//   tallowmere_watch_tree --max-watches <count> <root>
//
// Runs in a user namespace of its own, where the watch limit can be lowered without touching the
// machine's. Prints "watching <folders>", then makes a folder and a file in <root> and prints
// "changed <path>" for each folder reported within five seconds. Exit status 77 means the
// namespace or the limit could not be set up.
#include "Services/FileSystem/FSEventMonitor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace {

bool writeFile(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// Must run before any thread starts: a process with threads cannot enter a new user namespace.
bool limitWatches(int count)
{
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    return ::unshare(CLONE_NEWUSER) == 0 && writeFile("/proc/self/setgroups", "deny")
        && writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
        && writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")
        && writeFile("/proc/sys/user/max_inotify_watches", std::to_string(count));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || std::string(argv[1]) != "--max-watches") {
        std::fputs("usage: tallowmere_watch_tree --max-watches <count> <root>\n", stderr);
        return 2;
    }
    if (!limitWatches(std::stoi(argv[2])))
        return 77;
    QCoreApplication application(argc, argv);
    const QString root = QFile::decodeName(argv[3]);

    std::mutex mutex;
    std::condition_variable changed;
    bool rootReported = false;
    FSEventMonitor monitor(std::chrono::milliseconds(50), [&](const QStringList& paths) {
        std::lock_guard lock(mutex);
        for (const QString& path : paths) {
            std::printf("changed %s\n", qPrintable(path));
            rootReported = rootReported || path == root;
        }
        std::fflush(stdout);
        changed.notify_all();
    });
    monitor.start({root});
    monitor.waitUntilIdle();
    std::printf("watching %d\n", monitor.watchedFolderCount());
    std::fflush(stdout);

    QDir(root).mkdir(QStringLiteral("made-later"));
    QFile file(root + QStringLiteral("/made-later.txt"));
    file.open(QIODevice::WriteOnly);
    file.write("x");
    file.close();

    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(5), [&] { return rootReported; });
    return 0;
}
