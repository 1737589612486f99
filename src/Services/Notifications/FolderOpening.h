#pragma once

#include <QString>

// Opens a folder with the desktop's default handler. False when nothing could open it.
class FolderOpening {
public:
    virtual ~FolderOpening() = default;
    virtual bool openFolder(const QString& path) = 0;
};
