/*
 * Records unreadable store files under one mutex, with at most one entry per path. The change
 * handler runs only when an entry is added, replaced or altered; a repeated note of the same facts
 * returns without calling it.
 */
#include "Persistence/UnreadableStoreFiles.h"

#include <algorithm>

void UnreadableStoreFiles::noteUnreadable(const QString& path, const QString& problem)
{
    std::unique_lock lock(m_mutex);
    const auto known = std::ranges::find(m_files, path, &File::path);
    if (known != m_files.end()) {
        if (known->problem == problem && !known->setAsidePath)
            return;
        // The file at that path now is another one than the one set aside.
        *known = File{path, problem, std::nullopt};
    } else {
        m_files.append(File{path, problem, std::nullopt});
    }
    changed(lock);
}

void UnreadableStoreFiles::noteSetAside(const QString& path, const QString& setAsidePath)
{
    std::unique_lock lock(m_mutex);
    auto known = std::ranges::find(m_files, path, &File::path);
    if (known == m_files.end()) {
        // A set-aside noted before any read problem is stored with an empty problem text.
        m_files.append(File{path, QString(), setAsidePath});
    } else {
        if (known->setAsidePath == setAsidePath)
            return;
        known->setAsidePath = setAsidePath;
    }
    changed(lock);
}

void UnreadableStoreFiles::clear()
{
    std::unique_lock lock(m_mutex);
    if (m_files.isEmpty())
        return;
    m_files.clear();
    changed(lock);
}

QList<UnreadableStoreFiles::File> UnreadableStoreFiles::files() const
{
    std::lock_guard lock(m_mutex);
    return m_files;
}

void UnreadableStoreFiles::setChangeHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void UnreadableStoreFiles::changed(std::unique_lock<std::mutex>& lock)
{
    // The handler is copied and the lock released before the call, so a handler that calls files()
    // or another note does not deadlock on the mutex.
    const std::function<void()> handler = m_handler;
    lock.unlock();
    if (handler)
        handler();
}
