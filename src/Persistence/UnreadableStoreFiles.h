#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

// The files of this run's stores that could not be read: which, why, and where each was set aside
// (a store sets its unreadable file aside before it first writes), so the window can say so rather
// than start over in silence. Safe from any thread.
class UnreadableStoreFiles {
public:
    struct File {
        QString path;
        QString problem;
        // Absent until the file was set aside.
        std::optional<QString> setAsidePath;

        bool operator==(const File&) const = default;
    };

    void noteUnreadable(const QString& path, const QString& problem);
    void noteSetAside(const QString& path, const QString& setAsidePath);
    // Forgets every file noted, as a fresh start would.
    void clear();
    // In the order they were first noted.
    QList<File> files() const;
    // Called after every change, on the thread that made it; replaces the previous one.
    void setChangeHandler(std::function<void()> handler);

private:
    void changed(std::unique_lock<std::mutex>& lock);

    mutable std::mutex m_mutex;
    QList<File> m_files;
    std::function<void()> m_handler;
};
