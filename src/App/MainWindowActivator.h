#pragma once

#include "Services/Notifications/ApplicationActivating.h"

class QWindow;

// Brings the application forward through its windows: the first open top-level window that can
// be the main window is restored if minimized, raised and given focus. A closed (hidden) window
// stays closed and no window is created.
class MainWindowActivator final : public ApplicationActivating {
public:
    void activateApp() override;

    static bool canBecomeMain(const QWindow& window);
    // Restores the window if minimized, raises it and gives it focus.
    static void bringForward(QWindow& window);
};
