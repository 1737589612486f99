#pragma once

#include <functional>

class QQuickWindow;

// Runs `work` once on the GUI thread right after the window's first frame is on screen: what the
// first frame can do without waits for it. A window that is not exposed draws no frame, so the
// work runs a second after this call at the latest.
void afterFirstFrame(QQuickWindow& window, std::function<void()> work);
