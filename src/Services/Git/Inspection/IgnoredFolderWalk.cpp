// Git inspection: walks by descriptors within the entry, depth and device bounds.
#include "Services/Git/Inspection/IgnoredFolderWalk.h"

#include "Services/Git/Inspection/IgnoredFileClassifier.h"
#include "Shared/Foundation/DirectoryNames.h"
#include "Shared/Foundation/FilePath.h"
#include "Shared/Foundation/PathBytes.h"

#include <cerrno>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a walk lists: files and folders that look sensitive (a sensitive folder not entered), every
// file and link, or only the links.
enum class Listing { sensitive, everyFile, links };

class Walk {
public:
    Walk(int limit, dev_t device, Listing listing) : m_limit(limit), m_device(device), m_listing(listing) {}

    IgnoredFolderWalk::Findings findings;

    // Looks through the folder open at `folder` (taken over), named `relativePath` in the worktree.
    void enter(int folder, const QByteArray& relativePath, int depth)
    {
        std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(folder), ::closedir);
        if (!listing) {
            ::close(folder);
            findings.complete = false;
            return;
        }
        const auto names = DirectoryNames::sorted(listing.get());
        if (!names) {
            findings.complete = false;
            return;
        }
        const int fd = ::dirfd(listing.get());
        for (const QByteArray& name : *names) {
            if (++m_seen > m_limit) {
                findings.complete = false;
                return;
            }
            visit(fd, relativePath + '/' + name, name, depth);
            if (m_seen > m_limit)
                return;
        }
    }

private:
    void visit(int parent, const QByteArray& relativePath, const QByteArray& name, int depth)
    {
        struct stat status {};
        if (::fstatat(parent, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                findings.complete = false;
            return;
        }
        const QString decodedName = PathBytes::decode(name);
        const IgnoredEntryClass classification = IgnoredFileClassifier::classify(decodedName);
        if (S_ISDIR(status.st_mode)) {
            if (status.st_dev != m_device) {
                findings.complete = false;
                return;
            }
            // A sensitive folder goes to the Recovery Vault whole. A rebuildable-named one is entered:
            // inside a folder of local files, "build" or "out" may hold keys as well as output.
            if (m_listing == Listing::sensitive && classification == IgnoredEntryClass::sensitive) {
                findings.found.append({PathBytes::decode(relativePath), true});
                return;
            }
            if (depth + 1 > IgnoredFolderWalk::depthLimit) {
                findings.complete = false;
                return;
            }
            const int child = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) {
                if (errno != ENOENT)
                    findings.complete = false;
                return;
            }
            // Replaced by a mount, or by another folder, since it was looked at.
            struct stat opened {};
            if (::fstat(child, &opened) != 0 || opened.st_dev != m_device || opened.st_ino != status.st_ino) {
                ::close(child);
                findings.complete = false;
                return;
            }
            enter(child, relativePath, depth + 1);
            return;
        }
        // Files and links (a link holds what its name says it is); pipes, sockets and devices
        // hold nothing to keep.
        const bool listed = m_listing == Listing::links ? S_ISLNK(status.st_mode)
                                                        : (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode))
                                                              && (m_listing == Listing::everyFile || classification == IgnoredEntryClass::sensitive);
        if (listed)
            findings.found.append({PathBytes::decode(relativePath), false});
    }

    const int m_limit;
    const dev_t m_device;
    const Listing m_listing;
    int m_seen = 0;
};

IgnoredFolderWalk::Findings walkFolder(const QString& worktree, const QString& relativeFolder, int limit, Listing listing)
{
    const QByteArray path = PathBytes::encode(FilePath::appending(worktree, relativeFolder));
    const int folder = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        IgnoredFolderWalk::Findings findings;
        // Gone, or not a folder: nothing beneath it. Anything else leaves its content unknown.
        findings.complete = errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
        return findings;
    }
    // A folder mounted into the worktree is not looked through either.
    struct stat status {};
    struct stat worktreeStatus {};
    if (::fstat(folder, &status) != 0 || ::stat(PathBytes::encode(worktree).constData(), &worktreeStatus) != 0
        || status.st_dev != worktreeStatus.st_dev) {
        ::close(folder);
        return {{}, false};
    }
    Walk walk(limit, status.st_dev, listing);
    walk.enter(folder, PathBytes::encode(relativeFolder), 0);
    return walk.findings;
}

} // namespace

IgnoredFolderWalk::Findings IgnoredFolderWalk::sensitiveFiles(const QString& worktree, const QString& relativeFolder, int limit)
{
    return walkFolder(worktree, relativeFolder, limit, Listing::sensitive);
}

IgnoredFolderWalk::Findings IgnoredFolderWalk::everyFile(const QString& worktree, const QString& relativeFolder, int limit)
{
    return walkFolder(worktree, relativeFolder, limit, Listing::everyFile);
}

IgnoredFolderWalk::Findings IgnoredFolderWalk::links(const QString& worktree, const QString& relativeFolder, int limit)
{
    return walkFolder(worktree, relativeFolder, limit, Listing::links);
}
