#pragma once

#include "Persistence/WindowStateStore.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QTimer>

#include <optional>

class QWindow;

// Remembers the main window's frame and section across runs, as desktop programs do. The state is
// put back before the window is first shown; a frame that would now lie off every screen (a
// monitor gone since) is dropped, and the window opens at its default size where the desktop
// places it. It is written when the section changes, a moment after the window was moved or
// resized, when the window is closed and when the program ends.
class MainWindowState final : public QObject {
    Q_OBJECT

public:
    // `window` carries the section shown in its "section" property.
    MainWindowState(QWindow& window, WindowStateStore& store, QObject* parent = nullptr);

    void restore();

public slots:
    void save();

public:

    // Where a window left at `saved` may go on screens whose free areas are `screens`: there, when
    // enough of its title bar lies on one of them to take hold of it, else nowhere.
    static std::optional<QRect> placement(const QRect& saved, const QList<QRect>& screens);

private:
    QWindow& m_window;
    WindowStateStore& m_store;
    // A move or resize comes as many small steps: the frame is written once they stop.
    QTimer m_frameSettled;
};
