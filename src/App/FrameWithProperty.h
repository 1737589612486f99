#pragma once

#include <QByteArray>

#include <functional>

class QQuickWindow;

// Calls `swapped` once, on the thread that swaps the window's frames, when the first frame is
// swapped whose scene was taken over from the items while the window's boolean property `property`
// (one with a change signal) was true: the first frame on screen that shows what the property
// stands for.
void whenFrameWithPropertySwapped(QQuickWindow& window, const QByteArray& property, std::function<void()> swapped);
