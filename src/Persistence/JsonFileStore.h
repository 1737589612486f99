#pragma once

#include "Shared/Foundation/ApplicationSupport.h"
#include "Persistence/JsonDocumentCoding.h"
#include "Persistence/JsonFileAccess.h"
#include "Persistence/UnreadableStoreFiles.h"
#include "Shared/Errors/Failure.h"
#include "Shared/Foundation/Clock.h"
#include "Shared/Logging/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// Where a store keeps its file and how it reads the time; the defaults are the application folder
// and the system clock, tests pass a temporary folder and a manual clock.
struct JsonFileStoreOptions {
    std::optional<QString> directory;
    std::shared_ptr<Clock> clock;
    // Told of a file that could not be read, and of where it was set aside; absent: only logged.
    std::shared_ptr<UnreadableStoreFiles> unreadableFiles;
};

// Owns one JSON document in one file. Calls are serialized by a mutex and safe from any thread.
// After the first load the document is served from memory; changes made to the file by another
// program during the run are not seen.
//
// A file that exists but cannot be read or decoded is logged once and the default value is served.
// It is never overwritten: before the first write it is moved aside (see JsonFileAccess::setAside),
// and the write fails if that is not possible.
template <class Value> class JsonFileStore {
public:
    JsonFileStore(const QString& fileName, Value defaultValue, JsonDocumentCoding<Value> coding, JsonFileStoreOptions options = {})
        : m_filePath(QDir(options.directory.value_or(ApplicationSupport::directory())).filePath(fileName))
        , m_defaultValue(std::move(defaultValue))
        , m_coding(std::move(coding))
        , m_clock(options.clock ? std::move(options.clock) : SystemClock::shared())
        , m_unreadableFiles(std::move(options.unreadableFiles))
    {
    }

    JsonFileStore(const JsonFileStore&) = delete;
    JsonFileStore& operator=(const JsonFileStore&) = delete;

    const QString& filePath() const { return m_filePath; }
    const Value& defaultValue() const { return m_defaultValue; }

    // Never fails: no file or an unreadable one gives the default value.
    Value load()
    {
        std::lock_guard lock(m_mutex);
        return loadLocked();
    }

    // On failure the file and the value served stay as they were.
    Result<void> save(const Value& value)
    {
        std::lock_guard lock(m_mutex);
        return saveLocked(value);
    }

    // Loads, changes and saves as one step, so two mutations never interleave. On failure the
    // change is neither on disk nor served.
    template <class Body> Result<Value> mutate(Body&& body)
    {
        std::lock_guard lock(m_mutex);
        Value value = loadLocked();
        std::forward<Body>(body)(value);
        if (auto saved = saveLocked(value); !saved)
            return std::unexpected(saved.error());
        return value;
    }

private:
    Value loadLocked()
    {
        if (m_cached)
            return *m_cached;
        auto document = JsonFileAccess::read(m_filePath, m_coding.largestFile);
        if (!document) {
            markUnreadable(document.error());
        } else if (!*document) {
            m_cached = m_defaultValue;
        } else if (auto decoded = m_coding.decode(**document)) {
            m_cached = std::move(*decoded);
        } else {
            markUnreadable(decoded.error());
        }
        return *m_cached;
    }

    Result<void> saveLocked(const Value& value)
    {
        // A document the next start could not read (an invalid date is written as "") would be set
        // aside then, and the program would start empty: it is never written.
        const QJsonValue document = m_coding.encode(value);
        if (auto readBack = m_coding.decode(JsonFileAccess::reparsed(document)); !readBack) {
            const QString problem =
                QStringLiteral("Did not write %1: it could not be read back (%2)").arg(fileName(), readBack.error());
            qCCritical(Log::persistence).noquote() << problem;
            return std::unexpected(Failure(PlatformError{PlatformError::Domain::Other, 0, problem}));
        }
        // A save before any load must still notice an unreadable file before replacing it.
        if (!m_cached)
            loadLocked();
        if (m_holdsUnreadableFile) {
            auto aside = JsonFileAccess::setAside(m_filePath, m_clock->now());
            if (!aside) {
                qCCritical(Log::persistence).noquote() << aside.error().description();
                return std::unexpected(aside.error());
            }
            if (*aside) {
                qCWarning(Log::persistence).noquote()
                    << QStringLiteral("Set aside the unreadable %1 as %2").arg(fileName(), **aside);
                if (m_unreadableFiles)
                    m_unreadableFiles->noteSetAside(m_filePath, **aside);
            }
            m_holdsUnreadableFile = false;
        }
        if (auto written = JsonFileAccess::write(m_filePath, document); !written)
            return written;
        m_cached = value;
        return {};
    }

    void markUnreadable(const QString& problem)
    {
        qCCritical(Log::persistence).noquote() << QStringLiteral("Failed to decode %1: %2").arg(fileName(), problem);
        if (m_unreadableFiles)
            m_unreadableFiles->noteUnreadable(m_filePath, problem);
        m_holdsUnreadableFile = true;
        m_cached = m_defaultValue;
    }

    QString fileName() const { return QFileInfo(m_filePath).fileName(); }

    const QString m_filePath;
    const Value m_defaultValue;
    const JsonDocumentCoding<Value> m_coding;
    const std::shared_ptr<Clock> m_clock;
    const std::shared_ptr<UnreadableStoreFiles> m_unreadableFiles;

    std::mutex m_mutex;
    std::optional<Value> m_cached;
    // The file at m_filePath could not be read: it must be set aside before anything replaces it.
    bool m_holdsUnreadableFile = false;
};
