#pragma once

#include "Shared/Foundation/PathBytes.h"
#include "Support/GitSandbox.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

// Files named by their bytes, which need not be UTF-8 ("caf\xe9.txt"): written, listed and read
// with the system calls themselves, so no name is ever re-encoded on the way.
namespace ByteNamedFiles {

inline QByteArray read(const QByteArray& path)
{
    QByteArray bytes;
    const int descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return bytes;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(descriptor, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, count);
    ::close(descriptor);
    return bytes;
}

inline QByteArray read(const QString& path)
{
    return read(PathBytes::encode(path));
}

// Writes `relative` (bytes, "/"-separated) beneath `directory`, making its folders.
inline bool write(const QString& directory, const QByteArray& relative, const QByteArray& contents)
{
    QByteArray path = PathBytes::encode(directory);
    const QList<QByteArray> parts = relative.split('/');
    for (qsizetype index = 0; index + 1 < parts.size(); ++index) {
        path += '/' + parts[index];
        ::mkdir(path.constData(), 0755);
    }
    path += '/' + parts.last();
    const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return false;
    const bool written = ::write(descriptor, contents.constData(), size_t(contents.size())) == contents.size();
    return ::close(descriptor) == 0 && written;
}

// Every file beneath `folder` (links and folders left out) by its relative path's bytes, with its
// contents; a top-level ".git" is git's own and left out.
inline QMap<QByteArray, QByteArray> beneath(const QString& folder)
{
    QMap<QByteArray, QByteArray> files;
    const QByteArray root = PathBytes::encode(folder);
    const auto walk = [&](const auto& self, const QByteArray& relative) -> void {
        const QByteArray path = relative.isEmpty() ? root : root + '/' + relative;
        std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(path.constData()), ::closedir);
        if (!listing)
            return;
        while (const dirent* entry = ::readdir(listing.get())) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == ".." || (relative.isEmpty() && name == ".git"))
                continue;
            const QByteArray child = relative.isEmpty() ? name : relative + '/' + name;
            struct stat status {};
            if (::lstat((root + '/' + child).constData(), &status) != 0)
                continue;
            if (S_ISDIR(status.st_mode))
                self(self, child);
            else if (S_ISREG(status.st_mode))
                files.insert(child, read(root + '/' + child));
        }
    };
    walk(walk, {});
    return files;
}

// Every file of the commit `revision` in `repository` by its path's bytes, with its contents.
inline QMap<QByteArray, QByteArray> inCommit(const GitSandbox& sandbox, const QString& repository, const QString& revision)
{
    QMap<QByteArray, QByteArray> files;
    const QByteArray listing = sandbox.git(repository, {"ls-tree", "-r", "-z", revision});
    for (const QByteArray& record : listing.split('\0')) {
        // "<mode> blob <object>\t<path>"
        const qsizetype tab = record.indexOf('\t');
        const QList<QByteArray> fields = record.left(tab).split(' ');
        if (tab < 0 || fields.size() != 3 || fields[1] != "blob")
            continue;
        files.insert(record.mid(tab + 1), sandbox.git(repository, {"cat-file", "blob", QString::fromLatin1(fields[2])}));
    }
    return files;
}

// Removes the folder at the given bytes, and all beneath it, when it goes out of scope: a
// temporary folder, which lists its contents as text, cannot remove names that are not UTF-8.
class RemovedAtEnd {
public:
    explicit RemovedAtEnd(QByteArray path) : m_path(std::move(path)) {}
    ~RemovedAtEnd()
    {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(m_path.toStdString()), ignored);
    }
    RemovedAtEnd(const RemovedAtEnd&) = delete;
    RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;

private:
    QByteArray m_path;
};

} // namespace ByteNamedFiles
