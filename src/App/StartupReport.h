#pragma once

#include <QObject>

#include <atomic>
#include <memory>
#include <optional>

class AppModel;
class QQuickWindow;

// The report scripts/bench startup reads, asked for by TALLOWMERE_STARTUP_REPORT=<count>: prints
// "first-frame" on standard output when the main window's first frame is on screen,
// "content-frame" when the first frame showing the window's content (the root view with the
// selected section's screen, Main.qml's `contentLoaded`) is, then, once the model has listed at
// least <count> worktrees and that frame is out, "worktrees <n>" and "rss-kb <resident kilobytes>",
// and exits with 0; after two minutes without them it exits with 6. Such a run keeps no window
// state.
class StartupReport : public QObject {
    Q_OBJECT

public:
    // The count the environment asks for, or nothing when it asks for no report.
    static std::optional<int> requestedWorktrees();

    StartupReport(QQuickWindow& window, const AppModel& model, int worktrees, QObject* parent = nullptr);

private:
    void reportWhenListed();

    const AppModel& m_model;
    int m_expectedWorktrees = 0;
    int m_listingWaits = 0;
    // Set on the thread that swaps the frames.
    std::shared_ptr<std::atomic<bool>> m_contentShown = std::make_shared<std::atomic<bool>>(false);
};
