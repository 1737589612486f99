// Removal checks: walks the folder on several threads, then judges the repositories found inside.
#include "Services/Cleanup/RemovalChecks/WorktreeSurvey.h"

#include "Services/Cleanup/RemovalChecks/RepositoriesInside.h"
#include "Services/Cleanup/RemovalChecks/SurveyFindings.h"
#include "Services/FileSystem/MountTable.h"
#include "Services/Git/Inspection/NestedRepositoryHoldings.h"
#include "Shared/Foundation/PathBytes.h"
#include "Shared/Foundation/StandardizedPath.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <memory>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The longest path one call can name, with its terminating zero byte: git names every file it
// deletes by its whole path.
constexpr qsizetype PathLimit = PATH_MAX;
// Longer relative paths are named by their ends.
constexpr qsizetype NamedPathCharacters = 160;

const QString unreadableReason = QStringLiteral("it cannot be read");

struct Folder {
    QByteArray absolute;
    // Empty for the worktree's folder.
    QByteArray relative;
};

QByteArray joined(const QByteArray& folder, const QByteArray& name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

std::optional<struct statx> statusOf(int directory, const char* name, int flags)
{
    struct statx status {};
    if (::statx(directory, name, flags | AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE | STATX_UID, &status) != 0)
        return std::nullopt;
    return status;
}

// Why nothing in the folder (or the folder itself) may be deleted because of its attributes.
std::optional<QString> attributeReason(const struct statx& status)
{
    const auto marked = [&status](quint64 attribute) {
        return (status.stx_attributes_mask & attribute) && (status.stx_attributes & attribute);
    };
    if (marked(STATX_ATTR_IMMUTABLE))
        return QStringLiteral("it is marked immutable");
    if (marked(STATX_ATTR_APPEND))
        return QStringLiteral("it is marked append-only");
    return std::nullopt;
}

// Why this user may not delete entries of the folder at `path`, by the kernel's own judgement
// (access control lists and read-only file systems included).
std::optional<QString> accessReason(const QByteArray& path, int mode)
{
    if (::faccessat(AT_FDCWD, path.constData(), mode, AT_EACCESS) == 0)
        return std::nullopt;
    if (errno == EROFS)
        return QStringLiteral("it lies on a read-only file system");
    if (errno == ENOENT)
        return std::nullopt;
    // Each permission asked on its own, so the one missing is named (a module cache's folders
    // are read-only, and may be read and searched all the same).
    QStringList missing;
    for (const auto& [permission, name] : {std::pair{R_OK, "read"}, std::pair{W_OK, "write"}, std::pair{X_OK, "search"}}) {
        if ((mode & permission) && ::faccessat(AT_FDCWD, path.constData(), permission, AT_EACCESS) != 0)
            missing.append(QString::fromLatin1(name));
    }
    if (missing.isEmpty())
        return QStringLiteral("this user may not change it");
    const QString last = missing.takeLast();
    const QString named = missing.isEmpty() ? last : missing.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    return QStringLiteral("this user lacks %1 permission on it").arg(named);
}

// In a sticky folder only its owner, an entry's owner or root may delete the entry.
bool stickyForOthers(const struct statx& folder)
{
    const uid_t user = ::geteuid();
    return (folder.stx_mode & S_ISVTX) && user != 0 && folder.stx_uid != user;
}

// Folders are handed to up to this many threads; a tree of a few folders is walked by the first.
const int walkThreads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);

class Walk {
public:
    Walk(WorktreeSurvey& survey, QByteArray top, const QStringList& mountPoints) : m_survey(survey), m_top(std::move(top))
    {
        for (const QString& point : mountPoints)
            m_mountPoints.insert(PathBytes::encode(point));
    }

    void run()
    {
        checkHoldingFolder();
        std::vector<SurveyFindings> findings(walkThreads);
        visit({m_top, {}}, findings[0]);
        {
            std::vector<std::jthread> threads;
            for (int index = 1; index < walkThreads; ++index)
                threads.emplace_back([this, &findings, index] { work(findings[index]); });
            work(findings[0]);
        }
        SurveyFindings::addTo(m_survey, findings);
    }

private:
    // The worktree's own folder goes last, from the folder that holds it.
    void checkHoldingFolder()
    {
        const qsizetype slash = m_top.lastIndexOf('/');
        if (slash < 0)
            return;
        const QByteArray holder = slash == 0 ? QByteArray("/") : m_top.left(slash);
        const auto holderStatus = statusOf(AT_FDCWD, holder.constData(), 0);
        const auto topStatus = statusOf(AT_FDCWD, m_top.constData(), 0);
        if (!holderStatus || !topStatus)
            return;
        std::optional<QString> reason = accessReason(holder, W_OK | X_OK);
        if (!reason)
            reason = attributeReason(*holderStatus);
        if (!reason && stickyForOthers(*holderStatus) && topStatus->stx_uid != ::geteuid())
            reason = QStringLiteral("it is sticky and the worktree's folder belongs to another user");
        if (!reason)
            reason = attributeReason(*topStatus);
        if (reason)
            m_survey.undeletable = WorktreeSurvey::Undeletable{PathBytes::decode(holder), *reason};
    }

    // Takes folders from the shared stack until it is empty and no thread may add to it.
    void work(SurveyFindings& findings)
    {
        std::vector<Folder> children;
        std::unique_lock lock(m_mutex);
        while (true) {
            m_changed.wait(lock, [this] { return !m_pending.empty() || m_busy == 0; });
            if (m_pending.empty())
                return;
            const Folder folder = std::move(m_pending.back());
            m_pending.pop_back();
            ++m_busy;
            lock.unlock();
            children.clear();
            visitInto(folder, findings, children);
            lock.lock();
            for (Folder& child : children)
                m_pending.push_back(std::move(child));
            --m_busy;
            m_changed.notify_all();
        }
    }

    void visit(const Folder& folder, SurveyFindings& findings)
    {
        std::vector<Folder> children;
        visitInto(folder, findings, children);
        const std::lock_guard lock(m_mutex);
        for (Folder& child : children)
            m_pending.push_back(std::move(child));
    }

    void visitInto(const Folder& folder, SurveyFindings& findings, std::vector<Folder>& children)
    {
        const bool isTop = folder.relative.isEmpty();
        // The worktree's folder may be reached through a link; nothing beneath it is.
        const int fd = ::open(folder.absolute.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isTop ? 0 : O_NOFOLLOW));
        if (fd < 0) {
            // Gone, or replaced by a file or link since it was listed: nothing of it to delete.
            if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP)
                findings.noteUndeletable(folder.relative, unreadableReason);
            return;
        }
        std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(fd), ::closedir);
        if (!listing) {
            ::close(fd);
            findings.noteUndeletable(folder.relative, unreadableReason);
            return;
        }
        const auto status = statusOf(fd, "", AT_EMPTY_PATH);
        if (!status) {
            findings.noteUndeletable(folder.relative, unreadableReason);
            return;
        }
        if (isTop) {
            m_device = {status->stx_dev_major, status->stx_dev_minor};
        } else if (std::pair{status->stx_dev_major, status->stx_dev_minor} != m_device) {
            // Another file system mounted here, one the table did not name.
            findings.noteMountPoint(SurveyFindings::shown(folder.relative));
            return;
        }
        if (!isTop) {
            if (const auto reason = attributeReason(*status))
                findings.noteUndeletable(folder.relative, *reason);
        }

        const bool sticky = stickyForOthers(*status);
        const int directory = ::dirfd(listing.get());
        // Noted after the folder's own access, as one folder's notes are taken in that order.
        std::optional<QString> stickyEntry;
        bool hasEntries = false;
        errno = 0;
        while (const dirent* entry = ::readdir(listing.get())) {
            const QByteArrayView name(entry->d_name);
            if (name == "." || name == "..") {
                errno = 0;
                continue;
            }
            hasEntries = true;
            // The whole path git names, with its terminating zero byte.
            if (folder.absolute.size() + 1 + name.size() >= PathLimit) {
                findings.noteTooLong(joined(folder.relative, name.toByteArray()));
                errno = 0;
                continue;
            }
            // The worktree's own ".git" is its link to the repository, deleted with it.
            if (name == ".git" && !isTop)
                findings.repositories.append(folder.relative);
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN || sticky) {
                const auto entryStatus = statusOf(directory, entry->d_name, 0);
                if (!entryStatus) {
                    errno = 0;
                    continue;
                }
                type = S_ISDIR(entryStatus->stx_mode) ? DT_DIR : DT_REG;
                if (sticky && entryStatus->stx_uid != ::geteuid() && !stickyEntry)
                    stickyEntry = QStringLiteral("it is sticky and %1 belongs to another user").arg(PathBytes::decode(name));
            }
            if (type == DT_DIR) {
                QByteArray relative = joined(folder.relative, name.toByteArray());
                if (!m_mountPoints.contains(relative))
                    children.push_back({joined(folder.absolute, name.toByteArray()), std::move(relative)});
            }
            errno = 0;
        }
        if (errno != 0) {
            findings.noteUndeletable(folder.relative, unreadableReason);
            return;
        }

        // An empty folder is removed from its parent; one with entries must let them go.
        if (hasEntries) {
            if (const auto reason = accessReason(folder.absolute, R_OK | W_OK | X_OK))
                findings.noteUndeletable(folder.relative, *reason);
        }
        if (stickyEntry)
            findings.noteUndeletable(folder.relative, *stickyEntry);
    }

    WorktreeSurvey& m_survey;
    const QByteArray m_top;
    QSet<QByteArray> m_mountPoints;
    std::pair<quint32, quint32> m_device{0, 0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Folder> m_pending;
    int m_busy = 0;
};

} // namespace

WorktreeSurvey WorktreeSurvey::of(const QString& worktreePath)
{
    WorktreeSurvey survey;
    if (const auto mounted = MountTable::within(worktreePath))
        survey.mountPoints = *mounted;
    Walk(survey, PathBytes::encode(StandardizedPath::of(worktreePath)), survey.mountPoints).run();
    return survey;
}

std::optional<QString> WorktreeSurvey::refusal(const QSet<QString>& passing,
                                               const QHash<QString, QStringList>& holdings) const
{
    if (!mountPoints.isEmpty())
        return mountPointText(mountPoints.contains(QStringLiteral(".")) ? QStringLiteral(".") : mountPoints.first());
    QStringList inside;
    for (const QString& repository : repositories) {
        if (!passing.contains(repository))
            inside.append(repository);
    }
    if (!inside.isEmpty())
        return repositoryText(inside.first(), inside.size() - 1, holdings.value(inside.first()));
    if (undeletable)
        return undeletableText(*undeletable);
    if (tooLong)
        return tooLongText(*tooLong);
    return std::nullopt;
}

WorktreeSurvey::Judgement WorktreeSurvey::judged(const GitCommandRunner& git, const QString& worktreePath)
{
    const WorktreeSurvey survey = of(worktreePath);
    RepositoriesInside inside;
    if (survey.mountPoints.isEmpty() && !survey.repositories.isEmpty())
        inside = RepositoriesInside::judged(git, worktreePath, survey.repositories);
    return {survey.refusal(inside.passing, inside.holdings), std::move(inside.thatGo)};
}

QString WorktreeSurvey::shortened(const QString& relativePath)
{
    if (relativePath.size() <= NamedPathCharacters)
        return relativePath;
    const qsizetype end = NamedPathCharacters / 3;
    return relativePath.left(NamedPathCharacters - end) + QStringLiteral("\u2026") + relativePath.right(end);
}

QString WorktreeSurvey::mountPointText(const QString& relativePath)
{
    // Said rather than advised: unmounting a RAM disk erases what it holds.
    const QString unmounting = QStringLiteral(" Unmounting it takes those files away with that file system, and a RAM "
                                              "disk (tmpfs) erases them for good.");
    if (relativePath == QLatin1String("."))
        return QStringLiteral("The worktree's folder is a mount point: the worktree lives on a RAM disk or another file "
                              "system mounted there, and git would delete the files on it and then fail to remove the "
                              "folder.")
            + unmounting;
    return QStringLiteral("A file system is mounted inside the worktree at %1: removing the worktree would delete the "
                          "files on it.").arg(shortened(relativePath))
        + unmounting;
}

QString WorktreeSurvey::repositoryText(const QString& relativePath, qsizetype others, const QStringList& holdings)
{
    const QString more = others > 0 ? QStringLiteral(" (and %1 more)").arg(others) : QString();
    if (!holdings.isEmpty())
        return QStringLiteral("Another Git repository lies inside this worktree, at %1%2, and holds %3: removing the "
                              "worktree would delete them with it. Move it out or clean it on its own first.")
            .arg(shortened(relativePath), more, NestedRepositoryHoldings::described(holdings));
    return QStringLiteral("Another Git repository or worktree lies inside this worktree, at %1%2: removing the "
                          "worktree would delete it with its changes and commits. Move it out or clean it on its "
                          "own first.")
        .arg(shortened(relativePath), more);
}

QString WorktreeSurvey::undeletableText(const Undeletable& undeletable)
{
    if (undeletable.path.startsWith(QLatin1Char('/')))
        return QStringLiteral("The folder holding the worktree, %1, does not let this user remove the worktree from it "
                              "(%2): git would delete the worktree's files and then fail. Change its permissions "
                              "first.")
            .arg(undeletable.path, undeletable.reason);
    const QString folder = undeletable.path == QLatin1String(".") ? QStringLiteral("The worktree's folder")
                                                                   : QStringLiteral("The folder ") + shortened(undeletable.path);
    return QStringLiteral("%1 cannot be emptied by this user (%2): git would stop part-way through removing the "
                          "worktree, after deleting some of its files. Change its permissions first.")
        .arg(folder, undeletable.reason);
}

QString WorktreeSurvey::tooLongText(const QString& relativePath)
{
    return QStringLiteral("The path %1 in the worktree is longer than the system can name (%2 bytes): git could not "
                          "delete it and would stop part-way through removing the worktree. Move it or shorten "
                          "its name first.")
        .arg(shortened(relativePath))
        .arg(PathLimit);
}
