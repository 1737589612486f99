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
// appear and folders that go are dropped. Symbolic links beneath a root are never followed; a
// root is watched where it really lies (through links), and changes are reported under the
// root's own path, once for every root they fall under.
//
// A root that is missing, or is removed, made again or pointed elsewhere, is looked after from
// the folder above it: a second inotify instance watches the parent of every root (and of where a
// linked root leads), or the nearest folder above that exists, and each time a name on the way
// to a root comes or goes the roots are resolved afresh. A root that appears or is watched anew
// is reported. Used by one thread only.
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

    // The descriptors to poll for readability; -1 when nothing is watched.
    int fd() const { return m_fd; }
    int approachFd() const { return m_approachFd; }
    int watchCount() const { return static_cast<int>(m_pathOfWatch.size()); }

    // Reads every queued event of both descriptors and adds the folders in which something changed.
    void readEvents(Changes& changes);
    // Resolves every root afresh: watches those that appeared or now lead elsewhere, and adds
    // each such root to `changes`.
    void checkRoots(Changes& changes);

private:
    struct Root {
        std::string path;      // as given, the path changes are reported under
        std::string watchedAs; // the real path it is watched at; empty while it is not a folder
    };

    // Watches `root` and every folder beneath it, adding each newly watched folder to `changes`
    // when given. With `revisit`, folders already watched are listed again for new subfolders.
    void addTree(const std::string& root, Changes* changes, bool revisit = false);
    // Drops the watches of `root` and the folders beneath it, except those whose folder is still
    // at its recorded path: a folder listed under its new path before the event of its move was
    // read keeps its watch.
    // Without `keepUnmoved`, every watch beneath `root` goes.
    void dropTree(const std::string& root, bool keepUnmoved = true);
    bool isAtRecordedPath(int watch, const std::string& path) const;
    bool isRoot(const std::string& path) const;
    // Adds the root paths that the real folder `path` lies under.
    void report(Changes& changes, const std::string& path) const;
    void readApproachEvents(Changes& changes);
    // Resolves each root once; true when a root was watched anew or lost.
    bool resolveRoots(Changes* changes);
    // Watches the folders above the roots; true when the set of watched folders changed.
    bool watchApproaches();
    // Logs a failed inotify_add_watch, running out of watches only once.
    void logWatchFailure(const std::string& path, int error);

    int m_fd = -1;
    int m_approachFd = -1;
    std::vector<Root> m_roots;
    // Watches of the approach instance, with the names in each folder that lead to a root.
    std::unordered_map<int, std::unordered_set<std::string>> m_namesOfApproach;
    std::unordered_map<int, std::string> m_pathOfWatch;
    std::map<std::string, int> m_watchOfPath; // ordered, so a subtree is one range
    // The device and inode of each watched folder: inotify gives one watch per folder, wherever it moves.
    std::unordered_map<int, std::pair<dev_t, ino_t>> m_folderOfWatch;
    bool m_exhaustionLogged = false;
};
