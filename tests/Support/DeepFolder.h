#pragma once

#include "Shared/Foundation/PathBytes.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A chain of folders beneath `directory` whose path grows longer than the system lets a single
// call name (4096 bytes), with one file at its bottom. Made and removed a folder at a time through
// descriptors, the only way to reach such a depth; removed when the value goes away, since a
// temporary folder's own removal cannot reach it either.
class DeepFolder {
public:
    DeepFolder(const QString& directory, const QByteArray& fileName, const QByteArray& contents,
               qsizetype minimumBytes = 4200)
        : m_top(::open(PathBytes::encode(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
          m_fileName(fileName)
    {
        int parent = ::dup(m_top);
        for (qsizetype length = PathBytes::encode(directory).size(); parent >= 0 && length <= minimumBytes;
             length += NameBytes + 1) {
            const QByteArray name = QByteArray(NameBytes, 'd') + QByteArray::number(m_names.size());
            if (::mkdirat(parent, name.constData(), 0755) != 0)
                break;
            m_names.append(name);
            const int child = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(parent);
            parent = child;
        }
        if (parent < 0)
            return;
        const int file = ::openat(parent, fileName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ::close(parent);
        if (file < 0)
            return;
        m_made = ::write(file, contents.constData(), size_t(contents.size())) == contents.size();
        ::close(file);
    }

    ~DeepFolder()
    {
        // Down to the bottom, then each folder removed from its parent on the way back up.
        QList<int> folders{::dup(m_top)};
        for (const QByteArray& name : m_names)
            folders.append(::openat(folders.last(), name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ::unlinkat(folders.last(), m_fileName.constData(), 0);
        for (qsizetype index = m_names.size() - 1; index >= 0; --index) {
            ::close(folders[index + 1]);
            ::unlinkat(folders[index], m_names[index].constData(), AT_REMOVEDIR);
        }
        ::close(folders.first());
        ::close(m_top);
    }

    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;

    // Whether the whole chain and its file were made.
    bool made() const { return m_made; }
    // The first folder of the chain, relative to the directory.
    QString topName() const { return m_names.isEmpty() ? QString() : QString::fromLatin1(m_names.first()); }

private:
    static constexpr qsizetype NameBytes = 200;

    int m_top = -1;
    QByteArray m_fileName;
    QList<QByteArray> m_names;
    bool m_made = false;
};
