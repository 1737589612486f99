#pragma once

#include <QString>
#include <QtGlobal>

// One top-level child of a scanned folder and the allocated bytes of everything beneath it.
struct ChildSize {
    // The scanned folder's standardized path with the child's name appended.
    QString path;
    qint64 bytes = 0;
    bool isDirectory = false;

    QString id() const { return path; }

    bool operator==(const ChildSize&) const = default;
};
