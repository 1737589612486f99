#pragma once

#include "Services/Notifications/FileRevealing.h"

// Reveals through the program's desktop services, so a notification's "Open folder" goes the way
// the window's reveal actions go, and a failure reaches the same alert.
class DesktopServicesRevealer final : public FileRevealing {
public:
    void reveal(const QString& path) override;
};
