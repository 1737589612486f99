#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QtMessageHandler>

#include <mutex>

// Records the log messages of one category while it lives (and keeps them off the test output),
// every level of it, whatever the logging rules say. Messages of other categories go to the
// handler that was installed before.
class LogCapture {
public:
    explicit LogCapture(QString category);
    ~LogCapture();

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList messages() const;
    // Messages of the given type (QtCriticalMsg is the error level).
    QStringList messages(QtMsgType type) const;
    void clear();

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);
    static void enableCaptured(QLoggingCategory* category);

    struct Entry {
        QtMsgType type;
        QString message;
    };

    QString m_category;
    QtMessageHandler m_previous = nullptr;
    QLoggingCategory::CategoryFilter m_previousFilter = nullptr;
    mutable std::mutex m_mutex;
    QList<Entry> m_entries;
};
