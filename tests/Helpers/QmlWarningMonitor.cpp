#include "QmlWarningMonitor.h"

#include <QMutex>
#include <QQmlEngine>
#include <QQmlError>

namespace {
QMutex mutex;
QStringList collected;
QtMessageHandler previousHandler = nullptr;
} // namespace

QmlWarningMonitor::QmlWarningMonitor(QQmlEngine& engine, QObject* parent) : QObject(parent)
{
    connect(&engine, &QQmlEngine::warnings, this, [](const QList<QQmlError>& errors) {
        QMutexLocker lock(&mutex);
        for (const auto& error : errors)
            collected.append(error.toString());
    });
    previousHandler = qInstallMessageHandler(&QmlWarningMonitor::handleMessage);
}

QmlWarningMonitor::~QmlWarningMonitor()
{
    qInstallMessageHandler(previousHandler);
}

QStringList QmlWarningMonitor::warnings() const
{
    QMutexLocker lock(&mutex);
    return collected;
}

void QmlWarningMonitor::handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QLatin1String category(context.category ? context.category : "");
    const bool fromQml = category == QLatin1String("qml") || category == QLatin1String("js")
        || category.startsWith(QLatin1String("qt.qml")) || message.contains(QLatin1String(".qml:"));
    if (type != QtDebugMsg && type != QtInfoMsg && fromQml) {
        QMutexLocker lock(&mutex);
        collected.append(message);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}
