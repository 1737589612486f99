#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class AppModel;
class QTimer;

class QQuickItem;
class QQuickWindow;
class QmlWarningMonitor;

// The test driver of the program (tallowmere_shell_run: the program as it is, with this driver),
// for the smoke test and scripts/screenshots. Its runs are chosen by environment variables:
// - TALLOWMERE_SMOKE_TEST=1 shows every section of the main window in turn and exits with 2 when
//   QML reported any warning, else 0;
// - TALLOWMERE_SCREENSHOT=<file.png> (with TALLOWMERE_SECTION=<section> to pick the section) writes
//   the rendered main window to the file once the model is idle (or after 20 seconds) and exits with
//   0, or 4 when it could not be written;
//   with TALLOWMERE_SCREENSHOT_WINDOW=panel it writes the tray panel instead, opened for it; with
//   TALLOWMERE_SCREENSHOT_CLICK=<name>[,<name>...] it first clicks the items of that object name,
//   one after another once the model is idle, so the shot shows what they bring (exit 5 when one
//   is missing or disabled) by a mouse click at its centre, and "<name>=<index>" picks that entry
//   of a combo box; with TALLOWMERE_SCREENSHOT_KEYS=<step>[,<step>...] it then works the window from
//   the keyboard alone, one step after another once the model is idle: a key as a key sequence
//   writes it ("Down", "Shift+Down", "Ctrl+A", "Space", "Return"), "<key>*<n>" for n presses, or
//   "tab-to=<name>" ("backtab-to=<name>"), Tab (Shift+Tab) until the item of that object name has
//   the keyboard focus, "open-panel", which opens the tray panel again after a key closed it, or
//   "size=<width>x<height>", which resizes the main window as the user would (exit 5 when a key is
//   unknown or the item never gets the focus); with
//   TALLOWMERE_SCREENSHOT_HEIGHT=<pixels> (TALLOWMERE_SCREENSHOT_WIDTH=<pixels>) the main window is
//   made that tall (that wide) first.
//   With TALLOWMERE_SCREENSHOT_REVIEW=<worktree path> (on the worktrees section) it opens the
//   cleanup review sheet for that worktree and writes the window once the review is shown (scrolled
//   to its end when TALLOWMERE_SCREENSHOT_REVIEW_STEP says "details"), or, when it says "running" or
//   "receipt", once the confirmed cleanup is pushing or has finished ("running-stalled": once the
//   stalled push's words say what the run waits on), after the keys of TALLOWMERE_SCREENSHOT_KEYS
//   when it names some; it exits with 5 when the sheet does not get there. The receipt's shot waits until the model is idle, so the sizings
//   that follow the run have ended.
//   With TALLOWMERE_SCREENSHOT_FIGURES=<file.json> it also writes the byte figures shown at the
//   moment of the shot (`ShownFigures`) to that file.
// Without them the program runs normally.
class ShellRun : public QObject {
    Q_OBJECT

public:
    ShellRun(QQuickWindow& window, const QmlWarningMonitor& monitor, const AppModel& model, QObject* parent = nullptr);

    // Opens the tray panel and returns its window (null when it cannot be made).
    void setPanelOpener(std::function<QQuickWindow*()> openPanel);
    // Whether the model is still finding or sizing worktrees; a screenshot waits until it is not.
    void setBusyCheck(std::function<bool()> isBusy);
    // Starts the run the environment asks for; false when it names no section of the window.
    bool startFromEnvironment();
    // Whether the environment asks for a hidden run; such runs leave the window's kept state alone.
    static bool isRequested();

private:
    void visitNextSection();
    void finishSmokeTest();
    // Polls `step` again while the model is busy, counting in `waits`, for at most 20 s; true
    // when it did.
    bool retryWhileBusy(int& waits, void (ShellRun::*step)());
    void takeScreenshotWhenIdle();
    void takeScreenshot();
    void clickNext();
    void pressNextKey();
    // One step of TALLOWMERE_SCREENSHOT_KEYS; false when it could not be done.
    bool pressKeys(const QString& step);
    void sendKey(int key, Qt::KeyboardModifiers modifiers);
    bool clickAtCentre(QQuickItem* item);
    // One step towards the review sheet's shot, polled until it is taken.
    void advanceReview();
    bool selectSection(const QString& section);

    QQuickWindow& m_window;
    const QmlWarningMonitor& m_monitor;
    const AppModel& m_model;
    QStringList m_sectionsToVisit;
    QString m_screenshotPath;
    QStringList m_clicks;
    QStringList m_keys;
    int m_keyWaits = 0;
    int m_tabRetries = 0;
    std::function<QQuickWindow*()> m_openPanel;
    std::function<bool()> m_isBusy;
    int m_screenshotWaits = 0;
    int m_clickWaits = 0;
    bool m_clickedAny = false;
    QQuickWindow* m_screenshotWindow = nullptr;
    QString m_reviewPath;
    QString m_reviewStep;
    QTimer* m_reviewTimer = nullptr;
    int m_reviewPolls = 0;
    bool m_reviewStarted = false;
};
