#include "Services/FileSystem/InotifyWatchTree.h"

#include "Shared/Logging/Log.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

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

// A folder above a root: names that come and go in it, and the folder itself going. Links on the
// way are followed, as the path of a root follows them.
constexpr uint32_t ApproachEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Each pass of a check can find one more folder on the way to a missing root; this bounds them.
constexpr int MaxRootPasses = 64;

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

// The real path of the folder at `path`, links resolved; empty when it is no folder.
std::string resolvedFolder(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return {};
    std::string resolved(real);
    std::free(real);
    struct stat status {};
    if (::stat(resolved.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return {};
    return resolved;
}

// What follows `folder` in `path`: "" for the folder itself, nothing when `path` is not beneath it.
std::optional<std::string> beneath(const std::string& path, const std::string& folder)
{
    if (path == folder)
        return std::string();
    const std::string prefix = folder.ends_with('/') ? folder : folder + '/';
    if (!path.starts_with(prefix))
        return std::nullopt;
    return path.substr(prefix.size());
}

// The nearest folder above `path` that exists, and the name in it on the way to `path`; nothing
// for the top folder.
std::optional<std::pair<std::string, std::string>> nearestExistingAbove(std::string path)
{
    while (path.size() > 1 && path.ends_with('/'))
        path.pop_back();
    for (;;) {
        const auto slash = path.rfind('/');
        if (slash == std::string::npos || path.size() <= 1)
            return std::nullopt;
        std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
        std::string name = path.substr(slash + 1);
        struct stat status {};
        if (::stat(parent.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
            return std::make_pair(std::move(parent), std::move(name));
        path = std::move(parent);
    }
}

// Hands every event queued on the inotify descriptor `fd` to `handle`, until none is left.
template <class Handle> void forEachQueuedEvent(int fd, Handle&& handle)
{
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(fd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            handle(*event);
        }
    }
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
    // Without it, roots that come back wait for the next full check.
    m_approachFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (const auto& root : roots)
        m_roots.push_back({root, {}});
    for (auto& root : m_roots) {
        root.watchedAs = resolvedFolder(root.path);
        if (root.watchedAs.empty())
            qCDebug(Log::events).noquote() << QStringLiteral("Cannot watch %1 until it is a folder").arg(display(root.path));
        else
            addTree(root.watchedAs, nullptr);
    }
    Changes appeared;
    checkRoots(appeared);
    return true;
}

void InotifyWatchTree::clear()
{
    if (m_fd >= 0)
        ::close(m_fd); // drops every watch of the instance
    if (m_approachFd >= 0)
        ::close(m_approachFd);
    m_fd = -1;
    m_approachFd = -1;
    m_namesOfApproach.clear();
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
            logWatchFailure(path, errno);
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
            report(*changes, path);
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

void InotifyWatchTree::logWatchFailure(const std::string& path, int error)
{
    if ((error == ENOSPC || error == ENOMEM) && !m_exhaustionLogged) {
        m_exhaustionLogged = true;
        qCWarning(Log::events).noquote()
            << QStringLiteral("Out of file-system watches (fs.inotify.max_user_watches) at %1; "
                              "changes in folders left unwatched go unnoticed")
                   .arg(display(path));
    } else if (error != ENOSPC && error != ENOMEM) {
        qCDebug(Log::events).noquote() << QStringLiteral("Cannot watch %1: %2").arg(display(path), QString::fromLocal8Bit(std::strerror(error)));
    }
}

void InotifyWatchTree::dropTree(const std::string& root, bool keepUnmoved)
{
    const auto drop = [&](std::map<std::string, int>::iterator entry) {
        if (keepUnmoved && isAtRecordedPath(entry->second, entry->first))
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
    return std::any_of(m_roots.begin(), m_roots.end(), [&](const Root& root) { return root.watchedAs == path; });
}

void InotifyWatchTree::report(Changes& changes, const std::string& path) const
{
    for (const auto& root : m_roots) {
        if (root.watchedAs.empty())
            continue;
        if (const auto rest = beneath(path, root.watchedAs))
            changes.add(rest->empty() ? root.path : joined(root.path, rest->c_str()));
    }
}

void InotifyWatchTree::checkRoots(Changes& changes)
{
    // The folders above are watched before the roots are looked at, so nothing that appears in
    // between goes unseen; a root or a folder on its way that appeared asks for another pass.
    for (int pass = 0; pass < MaxRootPasses; ++pass) {
        const bool approachesMoved = watchApproaches();
        const bool rootsChanged = resolveRoots(&changes);
        if (!approachesMoved && !rootsChanged)
            break;
    }
}

bool InotifyWatchTree::resolveRoots(Changes* changes)
{
    if (m_fd < 0)
        return false;
    bool changed = false;
    for (std::size_t index = 0; index < m_roots.size(); ++index) {
        Root& root = m_roots[index];
        const std::string current = resolvedFolder(root.path);
        const std::string previous = root.watchedAs;
        if (current == previous) {
            // Still the folder that is watched there, unless it was removed and made again.
            const auto watch = m_watchOfPath.find(current);
            if (current.empty() || (watch != m_watchOfPath.end() && isAtRecordedPath(watch->second, current)))
                continue;
            // The watches of a folder that was there before follow it wherever it went.
            dropTree(current);
            addTree(current, changes);
            const auto placed = m_watchOfPath.find(current);
            if (placed == m_watchOfPath.end() || !isAtRecordedPath(placed->second, current))
                continue; // no watch to be had; trying again at once would fare no better
        } else {
            root.watchedAs = current;
            // Where a root led before is dropped unless a root still covers it.
            const bool stillCovered = std::any_of(m_roots.begin(), m_roots.end(), [&](const Root& other) {
                return !other.watchedAs.empty() && beneath(previous, other.watchedAs).has_value();
            });
            if (!previous.empty() && !stillCovered)
                dropTree(previous, false);
            if (!current.empty())
                addTree(current, changes);
        }
        changed = true;
        if (changes)
            changes->add(root.path);
    }
    if (changed) {
        // A dropped tree may have held folders of other roots.
        for (const auto& root : m_roots) {
            if (!root.watchedAs.empty())
                addTree(root.watchedAs, nullptr);
        }
    }
    return changed;
}

bool InotifyWatchTree::watchApproaches()
{
    if (m_approachFd < 0)
        return false;
    std::unordered_map<int, std::unordered_set<std::string>> names;
    const auto approach = [&](const std::string& path) {
        const auto above = nearestExistingAbove(path);
        if (!above)
            return;
        const int watch = ::inotify_add_watch(m_approachFd, above->first.c_str(), ApproachEvents);
        if (watch < 0) {
            logWatchFailure(above->first, errno);
            return;
        }
        names[watch].insert(above->second);
    };
    for (const auto& root : m_roots) {
        // A linked root changes with its link and with the folder it leads to.
        approach(root.path);
        if (!root.watchedAs.empty() && root.watchedAs != root.path)
            approach(root.watchedAs);
    }
    bool changed = names.size() != m_namesOfApproach.size();
    for (const auto& [watch, unused] : m_namesOfApproach) {
        if (!names.contains(watch)) {
            ::inotify_rm_watch(m_approachFd, watch);
            changed = true;
        }
    }
    m_namesOfApproach = std::move(names);
    return changed;
}

void InotifyWatchTree::readApproachEvents(Changes& changes)
{
    bool concernsRoot = false;
    forEachQueuedEvent(m_approachFd, [&](const inotify_event& event) {
        if (event.mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
            concernsRoot = true;
            return;
        }
        const auto names = m_namesOfApproach.find(event.wd);
        if (event.len > 0 && names != m_namesOfApproach.end() && names->second.contains(event.name))
            concernsRoot = true;
    });
    if (concernsRoot)
        checkRoots(changes);
}

void InotifyWatchTree::readEvents(Changes& changes)
{
    if (m_approachFd >= 0)
        readApproachEvents(changes);
    bool overflowed = false;
    forEachQueuedEvent(m_fd, [&](const inotify_event& event) {
        if (event.mask & IN_Q_OVERFLOW) {
            overflowed = true;
            return;
        }
        const auto found = m_pathOfWatch.find(event.wd);
        if (found == m_pathOfWatch.end())
            return; // a watch dropped since the event was queued
        const std::string folder = found->second;
        if (event.mask & IN_IGNORED) {
            if (const auto path = m_watchOfPath.find(folder); path != m_watchOfPath.end() && path->second == event.wd)
                m_watchOfPath.erase(path);
            m_folderOfWatch.erase(event.wd);
            m_pathOfWatch.erase(found);
            return;
        }
        if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
            // The parent folder reports a folder beneath a root going; a root has no watched parent.
            if (isRoot(folder))
                report(changes, folder);
            // A moved folder's watches would follow it wherever it went.
            if (event.mask & IN_MOVE_SELF)
                dropTree(folder);
            return;
        }
        report(changes, folder);
        if ((event.mask & IN_ISDIR) && event.len > 0) {
            const std::string child = joined(folder, event.name);
            if (event.mask & IN_MOVED_FROM)
                dropTree(child);
            if (event.mask & (IN_CREATE | IN_MOVED_TO))
                addTree(child, &changes);
        }
    });
    if (overflowed) {
        // Events were lost: anything beneath any root may have changed, and folders made in the
        // meantime still need their watches.
        qCDebug(Log::events) << "Event queue overflowed";
        for (const auto& root : m_roots) {
            changes.add(root.path);
            if (!root.watchedAs.empty())
                addTree(root.watchedAs, nullptr, true);
        }
        checkRoots(changes);
    }
}
