#pragma once

#include <QObject>
#include <QStringList>

class QQmlEngine;

// Collects every QML warning and error of an engine, including console.warn and console.error
// from QML code, so that a smoke run can fail on any of them.
class QmlWarningMonitor : public QObject {
    Q_OBJECT
public:
    explicit QmlWarningMonitor(QQmlEngine& engine, QObject* parent = nullptr);
    ~QmlWarningMonitor() override;

    QStringList warnings() const;

private:
    static void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);
};
