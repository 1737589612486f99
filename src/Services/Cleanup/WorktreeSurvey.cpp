/*
 * Walks a worktree's folder tree before git removes it, to find what would make the removal
 * destroy more than the worktree or stop part-way. It looks for file systems mounted inside, other
 * repositories inside, folders this user may not empty, and paths too long to name. of fills a
 * WorktreeSurvey from the mount table and one depth-first Walk. refusal turns the findings into
 * one message, taking them in a fixed order of precedence. removalRefusal first asks the index
 * which nested repositories are submodules recorded as gitlinks, so they are not counted as
 * foreign.
 */
#include "Services/Cleanup/WorktreeSurvey.h"

#include "Services/FileSystem/MountTable.h"
#include "Shared/Foundation/PathBytes.h"
#include "Shared/Foundation/StandardizedPath.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The longest path one call can name, with its terminating zero byte: git names every file it
// deletes by its whole path.
constexpr qsizetype PathLimit = PATH_MAX;
constexpr Seconds indexQueryTimeout = 20s;
// Longer relative paths are named by their ends.
constexpr qsizetype NamedPathCharacters = 160;

const QString unreadableReason = QStringLiteral("it cannot be read");

struct Entry {
    QByteArray name;
    // Stays DT_UNKNOWN where the file system gives no type; visit then asks statx.
    unsigned char type = DT_UNKNOWN;
};

struct Folder {
    QByteArray absolute;
    // Empty for the worktree's folder.
    QByteArray relative;
};

// The worktree's own folder has an empty relative path and shows as ".".
QString shown(const QByteArray& relative)
{
    return relative.isEmpty() ? QStringLiteral(".") : PathBytes::decode(relative);
}

// With an empty folder the name stands alone, so top-level relative paths have no leading slash; a
// folder already ending in '/', such as the root, gets no second one.
QByteArray joined(const QByteArray& folder, const QByteArray& name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

std::optional<struct statx> statusOf(int directory, const char* name, int flags)
{
    struct statx status {};
    // A final link is never followed, so a link is judged as itself. Type, mode and owner are
    // asked, and the attributes come back with them.
    if (::statx(directory, name, flags | AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE | STATX_UID, &status) != 0)
        return std::nullopt;
    return status;
}

// Why nothing in the folder (or the folder itself) may be deleted because of its attributes.
std::optional<QString> attributeReason(const struct statx& status)
{
    const auto marked = [&status](quint64 attribute) {
        // An attribute counts only when the mask says the file system reports it.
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
    // AT_EACCESS judges by the effective user and group.
    if (::faccessat(AT_FDCWD, path.constData(), mode, AT_EACCESS) == 0)
        return std::nullopt;
    if (errno == EROFS)
        return QStringLiteral("it lies on a read-only file system");
    // A path gone since it was listed has nothing left to delete.
    if (errno == ENOENT)
        return std::nullopt;
    // Each permission asked on its own, so the one missing is named (a module cache's folders
    // are read-only, and may be read and searched all the same).
    QStringList missing;
    // With read, write and search asked and only read granted, the text becomes "write and
    // search"; with none granted, "read, write and search".
    for (const auto& [permission, name] : {std::pair{R_OK, "read"}, std::pair{W_OK, "write"}, std::pair{X_OK, "search"}}) {
        if ((mode & permission) && ::faccessat(AT_FDCWD, path.constData(), permission, AT_EACCESS) != 0)
            missing.append(QString::fromLatin1(name));
    }
    // Every permission passed alone though together they failed, so no permission can be named.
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
    // Root and the folder's owner are exempt from the sticky rule.
    return (folder.stx_mode & S_ISVTX) && user != 0 && folder.stx_uid != user;
}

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
        // An explicit stack keeps the tree's depth off the call stack.
        std::vector<Folder> stack{{m_top, {}}};
        while (!stack.empty()) {
            const Folder folder = std::move(stack.back());
            stack.pop_back();
            visit(folder, stack);
        }
    }

private:
    // The worktree's own folder goes last, from the folder that holds it.
    void checkHoldingFolder()
    {
        // /home/u/wt gives the holder /home/u and /wt gives /; a path with no slash has no holder
        // to check.
        const qsizetype slash = m_top.lastIndexOf('/');
        if (slash < 0)
            return;
        const QByteArray holder = slash == 0 ? QByteArray("/") : m_top.left(slash);
        const auto holderStatus = statusOf(AT_FDCWD, holder.constData(), 0);
        const auto topStatus = statusOf(AT_FDCWD, m_top.constData(), 0);
        // When either cannot be read, nothing is judged.
        if (!holderStatus || !topStatus)
            return;
        // Only the first reason found is kept. The holder's write and search permission comes
        // first, then its attributes, then the sticky rule, and last the worktree folder's own
        // attributes, which bar its removal from the holder.
        std::optional<QString> reason = accessReason(holder, W_OK | X_OK);
        if (!reason)
            reason = attributeReason(*holderStatus);
        if (!reason && stickyForOthers(*holderStatus) && topStatus->stx_uid != ::geteuid())
            reason = QStringLiteral("it is sticky and the worktree's folder belongs to another user");
        if (!reason)
            reason = attributeReason(*topStatus);
        // Noted by absolute path, which undeletableText tells apart from the relative paths inside
        // the worktree.
        if (reason)
            noteUndeletable(PathBytes::decode(holder), *reason);
    }

    void visit(const Folder& folder, std::vector<Folder>& stack)
    {
        const bool isTop = folder.relative.isEmpty();
        // The worktree's folder may be reached through a link; nothing beneath it is.
        const int fd = ::open(folder.absolute.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isTop ? 0 : O_NOFOLLOW));
        if (fd < 0) {
            // Gone, or replaced by a file or link since it was listed: nothing of it to delete.
            if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP)
                noteUndeletable(shown(folder.relative), unreadableReason);
            return;
        }
        // From here the DIR owns fd and closedir closes it; if fdopendir fails, fd is closed by
        // hand.
        std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(fd), ::closedir);
        if (!listing) {
            ::close(fd);
            noteUndeletable(shown(folder.relative), unreadableReason);
            return;
        }
        // statx on the open descriptor itself, so the folder judged is the one being listed even
        // if its name now leads elsewhere.
        const auto status = statusOf(fd, "", AT_EMPTY_PATH);
        if (!status) {
            noteUndeletable(shown(folder.relative), unreadableReason);
            return;
        }
        if (isTop) {
            // The worktree folder's device is what every folder below is compared with.
            m_device = {status->stx_dev_major, status->stx_dev_minor};
        } else if (std::pair{status->stx_dev_major, status->stx_dev_minor} != m_device) {
            // Another file system mounted here, one the table did not name.
            noteMountPoint(shown(folder.relative));
            return;
        }
        // The worktree folder's attributes were judged already, from its holder.
        if (!isTop) {
            if (const auto reason = attributeReason(*status))
                noteUndeletable(shown(folder.relative), *reason);
        }

        std::vector<Entry> entries;
        // readdir returns null both at the end and on error; errno, cleared before each call,
        // tells the two apart.
        errno = 0;
        while (const dirent* entry = ::readdir(listing.get())) {
            const QByteArrayView name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            entries.push_back({name.toByteArray(), entry->d_type});
            errno = 0;
        }
        if (errno != 0) {
            noteUndeletable(shown(folder.relative), unreadableReason);
            return;
        }
        // Sorting by name gives a fixed walk order, which decides which finding is noted first.
        std::ranges::sort(entries, {}, &Entry::name);

        // An empty folder is removed from its parent; one with entries must let them go.
        if (!entries.empty()) {
            // Deleting the entries needs the folder listed, searched and written.
            if (const auto reason = accessReason(folder.absolute, R_OK | W_OK | X_OK))
                noteUndeletable(shown(folder.relative), *reason);
        }
        const bool sticky = stickyForOthers(*status);
        const int directory = ::dirfd(listing.get());

        std::vector<Folder> children;
        for (const Entry& entry : entries) {
            const QByteArray relative = joined(folder.relative, entry.name);
            const QByteArray absolute = joined(folder.absolute, entry.name);
            // Only the first path at or beyond the limit is kept. Nothing beneath a folder whose
            // path is too long is walked.
            if (absolute.size() >= PathLimit) {
                if (!m_survey.tooLong)
                    m_survey.tooLong = PathBytes::decode(relative);
                continue;
            }
            if (entry.name == ".git") {
                // The worktree's own ".git" is its link to the repository, deleted with it.
                if (isTop)
                    continue;
                // The folder holding a nested .git, whether file or folder, is recorded as a
                // repository. The .git entry itself is still walked like any other entry.
                m_survey.repositories.append(shown(folder.relative));
            }
            unsigned char type = entry.type;
            // In a sticky folder each entry's owner matters, so every entry there is checked, not
            // only those readdir left untyped.
            if (type == DT_UNKNOWN || sticky) {
                const auto entryStatus = statusOf(directory, entry.name.constData(), 0);
                // An entry gone since listing is skipped.
                if (!entryStatus)
                    continue;
                // A link is not followed, so it comes out as a regular file and is never
                // descended.
                type = S_ISDIR(entryStatus->stx_mode) ? DT_DIR : DT_REG;
                if (sticky && entryStatus->stx_uid != ::geteuid())
                    noteUndeletable(shown(folder.relative),
                                    QStringLiteral("it is sticky and %1 belongs to another user").arg(PathBytes::decode(entry.name)));
            }
            // Mount points from the table are not walked; a mount the table missed is found by its
            // device instead.
            if (type == DT_DIR && !m_mountPoints.contains(relative))
                children.push_back({absolute, relative});
        }
        // Depth first, names in byte order.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            stack.push_back(std::move(*child));
    }

    void noteUndeletable(const QString& path, const QString& reason)
    {
        // Only the first finding is kept, so the walk order decides which folder the message
        // names.
        if (!m_survey.undeletable)
            m_survey.undeletable = WorktreeSurvey::Undeletable{path, reason};
    }

    void noteMountPoint(const QString& path)
    {
        // Kept sorted and free of duplicates, so refusal's first() gives the lowest path.
        if (!m_survey.mountPoints.contains(path)) {
            m_survey.mountPoints.append(path);
            std::ranges::sort(m_survey.mountPoints);
        }
    }

    WorktreeSurvey& m_survey;
    const QByteArray m_top;
    QSet<QByteArray> m_mountPoints;
    // Set when the worktree's folder is visited, which happens first.
    std::pair<quint32, quint32> m_device{0, 0};
};

// Those of `folders` that the worktree's index holds as gitlinks.
QSet<QString> gitlinksAmong(const GitCommandRunner& git, const QString& worktreePath, const QStringList& folders)
{
    // --literal-pathspecs makes git match the folders as plain names, not patterns.
    QStringList arguments{QStringLiteral("--literal-pathspecs"), QStringLiteral("ls-files"), QStringLiteral("--stage"),
                          QStringLiteral("-z"), QStringLiteral("--")};
    for (const QString& folder : folders) {
        // Git's command line could not name it: it counts as a repository inside.
        if (PathBytes::namedExactlyByQt(folder))
            arguments.append(folder);
    }
    // Five is the fixed arguments alone: no folder could be named, so git is not asked.
    if (arguments.size() == 5)
        return {};
    const auto listed = git.run(arguments, worktreePath, indexQueryTimeout);
    // On failure no folder counts as a submodule, so every repository found is reported.
    if (!listed || listed->exitCode != 0)
        return {};
    QSet<QString> gitlinks;
    const QSet<QString> wanted(folders.cbegin(), folders.cend());
    for (const QByteArray& record : listed->standardOutput.split('\0')) {
        // "<mode> <object> <stage>\t<path>"
        const qsizetype tab = record.indexOf('\t');
        // Mode 160000 marks a gitlink. Other records, and the empty piece after the final zero
        // byte, are skipped.
        if (tab < 0 || !record.startsWith("160000 "))
            continue;
        const QString path = PathBytes::decode(QByteArrayView(record).sliced(tab + 1));
        // Only exact matches with the asked folders count; ls-files may also list entries beneath
        // them.
        if (wanted.contains(path))
            gitlinks.insert(path);
    }
    return gitlinks;
}

} // namespace

WorktreeSurvey WorktreeSurvey::of(const QString& worktreePath)
{
    WorktreeSurvey survey;
    // Table entries inside the worktree are kept as found mount points; the walk adds any the
    // table missed.
    if (const auto mounted = MountTable::within(worktreePath))
        survey.mountPoints = *mounted;
    // The standardized path is walked as its bytes.
    Walk(survey, PathBytes::encode(StandardizedPath::of(worktreePath)), survey.mountPoints).run();
    return survey;
}

std::optional<QString> WorktreeSurvey::refusal(const QSet<QString>& submodules) const
{
    // "." goes first because then the whole worktree lies on the mounted file system.
    if (!mountPoints.isEmpty())
        return mountPointText(mountPoints.contains(QStringLiteral(".")) ? QStringLiteral(".") : mountPoints.first());
    QStringList inside;
    for (const QString& repository : repositories) {
        if (!submodules.contains(repository))
            inside.append(repository);
    }
    // Names the first in walk order and counts the rest.
    if (!inside.isEmpty())
        return repositoryText(inside.first(), inside.size() - 1);
    if (undeletable)
        return undeletableText(*undeletable);
    if (tooLong)
        return tooLongText(*tooLong);
    return std::nullopt;
}

std::optional<QString> WorktreeSurvey::removalRefusal(const GitCommandRunner& git, const QString& worktreePath)
{
    const WorktreeSurvey survey = of(worktreePath);
    QSet<QString> submodules;
    // Git is asked only when its answer could change the result, since mount points are refused
    // first.
    if (survey.mountPoints.isEmpty() && !survey.repositories.isEmpty())
        submodules = gitlinksAmong(git, worktreePath, survey.repositories);
    return survey.refusal(submodules);
}

QString WorktreeSurvey::shortened(const QString& relativePath)
{
    if (relativePath.size() <= NamedPathCharacters)
        return relativePath;
    // A 200-character path gives end = 53: its first 107 characters, the ellipsis and its last 53,
    // 161 characters in all.
    const qsizetype end = NamedPathCharacters / 3;
    return relativePath.left(NamedPathCharacters - end) + QStringLiteral("\u2026") + relativePath.right(end);
}

QString WorktreeSurvey::mountPointText(const QString& relativePath)
{
    if (relativePath == QLatin1String("."))
        return QStringLiteral("The worktree's folder is a mount point: the worktree lives on a RAM disk or another file "
                              "system mounted there, and git would delete the files on it and then fail to remove the "
                              "folder. Unmounting it takes every file of the worktree away with that file system, and "
                              "a RAM disk (tmpfs) erases them for good.");
    return QStringLiteral("A file system is mounted inside the worktree at %1: removing the worktree would delete the "
                          "files on it. Unmount it first.")
        .arg(shortened(relativePath));
}

QString WorktreeSurvey::repositoryText(const QString& relativePath, qsizetype others)
{
    const QString more = others > 0 ? QStringLiteral(" (and %1 more)").arg(others) : QString();
    return QStringLiteral("Another Git repository or worktree lies inside this worktree, at %1%2: removing the "
                          "worktree would delete it with its changes and commits. Move it out or clean it on its "
                          "own first.")
        .arg(shortened(relativePath), more);
}

QString WorktreeSurvey::undeletableText(const Undeletable& undeletable)
{
    // Only the holding folder is noted by absolute path; paths inside the worktree are relative.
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
    // PathLimit counts the terminating zero byte.
    return QStringLiteral("The path %1 in the worktree is longer than the system can name (%2 bytes): git could not "
                          "delete it and would stop part-way through removing the worktree. Move it or shorten "
                          "its name first.")
        .arg(shortened(relativePath))
        .arg(PathLimit);
}
