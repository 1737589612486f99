#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/mount.h>

// A file system mounted at a folder for the value's lifetime, where the system lets the tests
// mount (as root): a small tmpfs of its own, or another folder bound there (a bind mount lies on
// the device of the folder it covers). Always unmounted when the value goes away: declare it after
// the temporary folders it lies in, so it goes first and their removal never reaches through it.
class ScopedMount {
public:
    enum class Kind { tmpfs, bind };

    // `source` is the folder bound at `at` (unused for a tmpfs).
    ScopedMount(Kind kind, const QString& at, const QString& source = {}) : m_at(QFile::encodeName(at))
    {
        const QByteArray from = QFile::encodeName(source);
        m_mounted = kind == Kind::tmpfs ? ::mount("tmpfs", m_at.constData(), "tmpfs", 0, "size=1m") == 0
                                        : ::mount(from.constData(), m_at.constData(), nullptr, MS_BIND, nullptr) == 0;
        m_error = m_mounted ? 0 : errno;
    }
    ~ScopedMount()
    {
        if (m_mounted)
            ::umount2(m_at.constData(), MNT_DETACH);
    }
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

    bool mounted() const { return m_mounted; }
    // Why a test that needs the mount is skipped.
    std::string skipReason() const
    {
        return std::string("this system lets the tests mount nothing (they need root): ") + std::strerror(m_error);
    }

private:
    QByteArray m_at;
    bool m_mounted = false;
    int m_error = 0;
};
