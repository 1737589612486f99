#pragma once

#include <sys/types.h>

#include <map>
#include <utility>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The inotify watches that cover whole folder trees: inotify watches single folders, so every
// folder beneath the roots gets a watch of its own, folders that appear later are added as they
// appear and folders that go are dropped. Symbolic links are never followed, roots included.
// Used by one thread only.
class InotifyWatchTree {
public:
    // Folders in which something changed, each once, in the order first seen.
    class Changes {
    public:
        void add(const std::string& path)
        {
            if (m_seen.insert(path).second)
                m_paths.push_back(path);
        }
        bool empty() const { return m_paths.empty(); }
        const std::vector<std::string>& paths() const { return m_paths; }
        void clear()
        {
            m_paths.clear();
            m_seen.clear();
        }

    private:
        std::vector<std::string> m_paths;
        std::unordered_set<std::string> m_seen;
    };

    InotifyWatchTree() = default;
    ~InotifyWatchTree();
    InotifyWatchTree(const InotifyWatchTree&) = delete;
    InotifyWatchTree& operator=(const InotifyWatchTree&) = delete;

    // Drops every watch, then watches the trees beneath `roots` on a new inotify instance.
    // Returns false when no inotify instance can be made.
    bool watch(const std::vector<std::string>& roots);
    // Drops every watch and closes the inotify instance.
    void clear();

    // The descriptor to poll for readability; -1 when nothing is watched.
    int fd() const { return m_fd; }
    int watchCount() const { return static_cast<int>(m_pathOfWatch.size()); }

    // Reads every queued event and adds the folders in which something changed.
    void readEvents(Changes& changes);

private:
    // Watches `root` and every folder beneath it, adding each newly watched folder to `changes`
    // when given. With `revisit`, folders already watched are listed again for new subfolders.
    void addTree(const std::string& root, Changes* changes, bool revisit = false);
    // Drops the watches of `root` and the folders beneath it, except those whose folder is still
    // at its recorded path: a folder listed under its new path before the event of its move was
    // read keeps its watch.
    void dropTree(const std::string& root);
    bool isAtRecordedPath(int watch, const std::string& path) const;
    bool isRoot(const std::string& path) const;

    int m_fd = -1;
    std::vector<std::string> m_roots;
    std::unordered_map<int, std::string> m_pathOfWatch;
    std::map<std::string, int> m_watchOfPath; // ordered, so a subtree is one range
    // The device and inode of each watched folder: inotify gives one watch per folder, wherever it moves.
    std::unordered_map<int, std::pair<dev_t, ino_t>> m_folderOfWatch;
    bool m_exhaustionLogged = false;
};
