#pragma once

#include "Services/FileSystem/DirectoryScanning.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <mutex>

// A scanner that answers from a table: a listed path gets its size, a path in `failing` fails as
// an unreadable folder would, and any other path is an empty folder (0 bytes, walked completely).
// Records every request with its cache flag.
class StaticDirectoryScanner final : public DirectoryScanning {
public:
    QHash<QString, qint64> sizes;
    QSet<QString> failing;

    Result<DirectoryScanResult> size(const QString& path, bool useCache, std::stop_token) override
    {
        std::lock_guard lock(m_mutex);
        m_requests.append(path);
        m_allUsedCache = m_allUsedCache && useCache;
        if (failing.contains(path))
            return std::unexpected(Failure(TallowmereError::permissionDenied(path)));
        DirectoryScanResult result;
        result.path = path;
        result.totalBytes = sizes.value(path);
        return result;
    }
    std::optional<DirectoryScanResult> cachedResult(const QString&) const override { return std::nullopt; }
    void invalidate(const QString&) override {}

    QStringList requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    bool allUsedCache() const
    {
        std::lock_guard lock(m_mutex);
        return m_allUsedCache;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_requests;
    bool m_allUsedCache = true;
};
