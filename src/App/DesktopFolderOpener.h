#pragma once

#include "Services/Notifications/FolderOpening.h"

// Opens a folder with the desktop's handler for folders.
class DesktopFolderOpener final : public FolderOpening {
public:
    bool openFolder(const QString& path) override;
};
