#pragma once

#include <functional>

class QQuickWindow;

// Runs `work` once on the GUI thread right after the window's next frame (its first, called before
// the window is shown) is on screen: what that frame can do without waits for it. A window that
// is not exposed draws no frame, so the work runs a second after this call at the latest.
void afterFirstFrame(QQuickWindow& window, std::function<void()> work);
