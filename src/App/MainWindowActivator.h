#pragma once

#include "Services/Notifications/ApplicationActivating.h"

#include <QString>

class QWindow;

// Brings the application forward through its main window: the window named `mainWindowName` is
// shown again when it was closed (closing only hides it), restored if minimized, raised and given
// focus. Without such a window the first open top-level window that can be the main window comes
// forward instead. No window is ever created.
class MainWindowActivator final : public ApplicationActivating {
public:
    void activateApp() override;

    static inline const QString mainWindowName = QStringLiteral("tallowmere.main");

    static bool canBecomeMain(const QWindow& window);
    // Shows the window when hidden, restores it if minimized, raises it and gives it focus.
    static void bringForward(QWindow& window);
};
