#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

// Lets a second start of the program bring the running instance's window forward, as starting an
// application that already runs does on other desktops. The running instance listens on a socket
// in the user's private runtime folder; a second instance connects, asks it to show its window,
// and quits. Nothing but that one request is read.
class InstanceActivation : public QObject {
    Q_OBJECT

public:
    // `socketPath` defaults to "tallowmere.socket" in the runtime folder.
    explicit InstanceActivation(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~InstanceActivation() override;

    // In the instance holding the single-instance lock: listens, replacing a socket that an
    // instance which died left behind, and calls `show` for each request. False when it cannot.
    bool listen(std::function<void()> show);
    // In a second instance: asks the running one to show its window; false when none answers.
    static bool requestShow(const QString& socketPath = defaultSocketPath(), int timeoutMs = 2000);

    static QString defaultSocketPath();
    static constexpr auto request = "show\n";

private:
    QString m_socketPath;
    QLocalServer* m_server = nullptr;
    std::function<void()> m_show;
};
