#pragma once

#include "Services/Cleanup/Run/CleanupPreflight.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <mutex>
#include <stop_token>
#include <utility>

// The words a preflight said while it waited on remotes, each with when it said them; from any
// thread, as a preflight may ask remotes side by side.
class HeardWords {
public:
    CleanupPreflight::Asking asking(std::stop_token stop = {})
    {
        return {.waitingFor =
                    [this](const QString& words) {
                        std::lock_guard lock(m_mutex);
                        m_words.append({QDateTime::currentDateTimeUtc(), words});
                    },
                .stop = std::move(stop)};
    }
    QList<std::pair<QDateTime, QString>> words() const
    {
        std::lock_guard lock(m_mutex);
        return m_words;
    }

private:
    mutable std::mutex m_mutex;
    QList<std::pair<QDateTime, QString>> m_words;
};
