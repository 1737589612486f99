#include "Support/LogCapture.h"

#include <atomic>

namespace {
std::atomic<LogCapture*> active{nullptr};
}

LogCapture::LogCapture(QString category) : m_category(std::move(category))
{
    active = this;
    m_previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    active = nullptr;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LogCapture* capture = active;
    if (!capture)
        return;
    if (context.category && capture->m_category == QLatin1String(context.category)) {
        std::lock_guard lock(capture->m_mutex);
        capture->m_entries.append({type, message});
        return;
    }
    if (capture->m_previous)
        capture->m_previous(type, context, message);
}

QStringList LogCapture::messages() const
{
    std::lock_guard lock(m_mutex);
    QStringList result;
    for (const auto& entry : m_entries)
        result.append(entry.message);
    return result;
}

QStringList LogCapture::messages(QtMsgType type) const
{
    std::lock_guard lock(m_mutex);
    QStringList result;
    for (const auto& entry : m_entries) {
        if (entry.type == type)
            result.append(entry.message);
    }
    return result;
}

void LogCapture::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}
