/*
 * Routes Qt logging through static hooks that reach the capture made last through a global
 * pointer, since the hooks have no object of their own. The message handler keeps messages of the
 * captured category under a mutex and passes the rest to the handler found at construction. The
 * category filter runs the filter found at construction first, then enables every level but fatal
 * for the captured category. The destructor restores both hooks.
 */
#include "Support/LogCapture.h"

#include <atomic>

namespace {
std::atomic<LogCapture*> active{nullptr};
std::atomic<QLoggingCategory::CategoryFilter> filterBefore{nullptr};
} // namespace

LogCapture::LogCapture(QString category) : m_category(std::move(category))
{
    active = this;
    m_previous = qInstallMessageHandler(&LogCapture::handle);
    // The filter in force, which the capture's own filter calls first (the default one meanwhile).
    m_previousFilter = QLoggingCategory::installFilter(nullptr);
    // Kept in a global too, because the static filter cannot reach the member.
    filterBefore = m_previousFilter;
    // Qt runs a newly installed filter over every existing category, so categories made earlier
    // are enabled as well.
    QLoggingCategory::installFilter(&LogCapture::enableCaptured);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    active = nullptr;
    // Restoring the old filter runs it again over every category, which resets the levels enabled
    // here.
    QLoggingCategory::installFilter(m_previousFilter);
}

void LogCapture::enableCaptured(QLoggingCategory* category)
{
    // The previous filter runs first, so its choices stand for every category but the captured
    // one.
    if (const QLoggingCategory::CategoryFilter before = filterBefore)
        before(category);
    const LogCapture* capture = active;
    if (capture && capture->m_category == QLatin1String(category->categoryName())) {
        // QtFatalMsg is left as the rules set it.
        for (const QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg})
            category->setEnabled(type, true);
    }
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LogCapture* capture = active;
    if (!capture)
        return;
    // A message may carry no category; categories are matched by name.
    if (context.category && capture->m_category == QLatin1String(context.category)) {
        std::lock_guard lock(capture->m_mutex);
        capture->m_entries.append({type, message});
        return;
    }
    // Messages of other categories go on to the handler found at construction, when there was one.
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
