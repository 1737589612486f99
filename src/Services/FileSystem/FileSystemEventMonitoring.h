#pragma once

#include <QStringList>

// Watches folder trees and reports the folders in which something changed.
class FileSystemEventMonitoring {
public:
    virtual ~FileSystemEventMonitoring() = default;
    // Watches everything beneath `paths` (absolute folder paths) from now on, replacing what was
    // watched before; an empty list watches nothing. Returns at once.
    virtual void start(const QStringList& paths) = 0;
    // Stops watching. Once it returns, the change callback is not called again.
    virtual void stop() = 0;
};
