#include "Services/FileSystem/InotifyWatchTree.h"

#include "Shared/Logging/Log.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every kind of change counts only as a change of the folder it happened in. Links are never
// followed; a file that is unlinked while open stops reporting.
constexpr uint32_t WatchedEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

std::string joined(const std::string& folder, const char* name)
{
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

QString display(const std::string& path)
{
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

// The folders directly inside `path`; links are not folders here.
std::vector<std::string> subfolderNames(const std::string& path)
{
    std::vector<std::string> names;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return names;
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        ::close(fd);
        return names;
    }
    while (const dirent* entry = ::readdir(folder)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat status {};
            isFolder = ::fstatat(::dirfd(folder), name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
        }
        if (isFolder)
            names.emplace_back(name);
    }
    ::closedir(folder);
    return names;
}

} // namespace

InotifyWatchTree::~InotifyWatchTree()
{
    clear();
}

bool InotifyWatchTree::watch(const std::vector<std::string>& roots)
{
    clear();
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return false;
    m_roots = roots;
    for (const auto& root : m_roots)
        addTree(root, nullptr);
    return true;
}

void InotifyWatchTree::clear()
{
    if (m_fd >= 0)
        ::close(m_fd); // drops every watch of the instance
    m_fd = -1;
    m_roots.clear();
    m_pathOfWatch.clear();
    m_watchOfPath.clear();
    m_folderOfWatch.clear();
}

void InotifyWatchTree::addTree(const std::string& root, Changes* changes, bool revisit)
{
    std::vector<std::string> pending{root};
    while (!pending.empty()) {
        const std::string path = std::move(pending.back());
        pending.pop_back();
        // The watch comes before the listing, so a folder made meanwhile is listed or reported.
        const int watch = ::inotify_add_watch(m_fd, path.c_str(), WatchedEvents);
        if (watch < 0) {
            const int error = errno;
            if ((error == ENOSPC || error == ENOMEM) && !m_exhaustionLogged) {
                m_exhaustionLogged = true;
                qCWarning(Log::events).noquote()
                    << QStringLiteral("Out of file-system watches (fs.inotify.max_user_watches) at %1; "
                                      "changes in folders left unwatched go unnoticed")
                           .arg(display(path));
            } else if (error != ENOSPC && error != ENOMEM) {
                qCDebug(Log::events).noquote() << QStringLiteral("Cannot watch %1: %2").arg(display(path), QString::fromLocal8Bit(std::strerror(error)));
            }
            continue;
        }
        // A folder already watched gives its existing watch: under the same path its tree is
        // covered already; under another path it has moved, and its tree is renamed below.
        const auto known = m_pathOfWatch.find(watch);
        const bool isNew = known == m_pathOfWatch.end();
        if (!isNew && known->second == path) {
            if (!revisit)
                continue;
        } else if (!isNew) {
            m_watchOfPath.erase(known->second);
            known->second = path;
        } else {
            m_pathOfWatch.emplace(watch, path);
            struct stat status {};
            if (::lstat(path.c_str(), &status) == 0)
                m_folderOfWatch[watch] = {status.st_dev, status.st_ino};
        }
        m_watchOfPath[path] = watch;
        if (changes && isNew)
            changes->add(path);
        for (const auto& name : subfolderNames(path))
            pending.push_back(joined(path, name.c_str()));
    }
}

bool InotifyWatchTree::isAtRecordedPath(int watch, const std::string& path) const
{
    const auto folder = m_folderOfWatch.find(watch);
    struct stat status {};
    return folder != m_folderOfWatch.end() && ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)
        && status.st_dev == folder->second.first && status.st_ino == folder->second.second;
}

void InotifyWatchTree::dropTree(const std::string& root)
{
    const auto drop = [&](std::map<std::string, int>::iterator entry) {
        if (isAtRecordedPath(entry->second, entry->first))
            return std::next(entry);
        ::inotify_rm_watch(m_fd, entry->second);
        m_pathOfWatch.erase(entry->second);
        m_folderOfWatch.erase(entry->second);
        return m_watchOfPath.erase(entry);
    };
    if (const auto exact = m_watchOfPath.find(root); exact != m_watchOfPath.end())
        drop(exact);
    const std::string prefix = root.ends_with('/') ? root : root + '/';
    auto entry = m_watchOfPath.lower_bound(prefix);
    while (entry != m_watchOfPath.end() && entry->first.starts_with(prefix))
        entry = drop(entry);
}

bool InotifyWatchTree::isRoot(const std::string& path) const
{
    return std::find(m_roots.begin(), m_roots.end(), path) != m_roots.end();
}

void InotifyWatchTree::readEvents(Changes& changes)
{
    alignas(inotify_event) char buffer[64 * 1024];
    bool overflowed = false;
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);

            if (event->mask & IN_Q_OVERFLOW) {
                overflowed = true;
                continue;
            }
            const auto found = m_pathOfWatch.find(event->wd);
            if (found == m_pathOfWatch.end())
                continue; // a watch dropped since the event was queued
            const std::string folder = found->second;
            if (event->mask & IN_IGNORED) {
                if (const auto path = m_watchOfPath.find(folder); path != m_watchOfPath.end() && path->second == event->wd)
                    m_watchOfPath.erase(path);
                m_folderOfWatch.erase(event->wd);
                m_pathOfWatch.erase(found);
                continue;
            }
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                // The parent folder reports a folder beneath a root going; a root has no watched parent.
                if (isRoot(folder))
                    changes.add(folder);
                // A moved folder's watches would follow it wherever it went.
                if (event->mask & IN_MOVE_SELF)
                    dropTree(folder);
                continue;
            }
            changes.add(folder);
            if ((event->mask & IN_ISDIR) && event->len > 0) {
                const std::string child = joined(folder, event->name);
                if (event->mask & IN_MOVED_FROM)
                    dropTree(child);
                if (event->mask & (IN_CREATE | IN_MOVED_TO))
                    addTree(child, &changes);
            }
        }
    }
    if (overflowed) {
        // Events were lost: anything beneath any root may have changed, and folders made in the
        // meantime still need their watches.
        qCDebug(Log::events) << "Event queue overflowed";
        for (const auto& root : m_roots) {
            changes.add(root);
            addTree(root, nullptr, true);
        }
    }
}
