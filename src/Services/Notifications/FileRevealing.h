#pragma once

#include <QString>

// Shows a file or folder to the user in the desktop's file manager, selected in its parent.
class FileRevealing {
public:
    virtual ~FileRevealing() = default;
    virtual void reveal(const QString& path) = 0;
};
