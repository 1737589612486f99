/*
 * Prints startup milestones to stdout for a run that sets TALLOWMERE_STARTUP_REPORT. A first-frame
 * line comes at the window's first swap, and a content-frame line once a frame showing the
 * contentLoaded property is swapped. Last come the worktree count and the resident memory, printed
 * once the model lists the expected number and content has been shown. That last step polls on
 * this object's thread and exits with 0, or with 6 after two minutes.
 */
#include "App/StartupReport.h"

#include "App/FrameWithProperty.h"
#include "ApplicationModel/AppModel.h"
#include "Shared/Foundation/ResidentMemory.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <memory>

std::optional<int> StartupReport::requestedWorktrees()
{
    const QString count = qEnvironmentVariable("TALLOWMERE_STARTUP_REPORT");
    if (count.isEmpty())
        return std::nullopt;
    // A value that is not a number gives 0.
    return count.toInt();
}

StartupReport::StartupReport(QQuickWindow& window, const AppModel& model, int worktrees, QObject* parent)
    : QObject(parent), m_model(model), m_expectedWorktrees(worktrees)
{
    // The render thread may swap the frame: the line goes out there and then, and only once.
    auto reported = std::make_shared<std::atomic<bool>>(false);
    connect(
        &window, &QQuickWindow::frameSwapped, this,
        [this, reported] {
            if (reported->exchange(true))
                return;
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
            QMetaObject::invokeMethod(this, &StartupReport::reportWhenListed, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    // The callback reaches the flag through its own copy of the shared pointer in m_contentShown,
    // not through this object; reportWhenListed reads the same flag on each poll.
    whenFrameWithPropertySwapped(window, QByteArrayLiteral("contentLoaded"), [shown = m_contentShown] {
        std::fputs("content-frame\n", stdout);
        std::fflush(stdout);
        *shown = true;
    });
}

void StartupReport::reportWhenListed()
{
    constexpr int pollMilliseconds = 10;
    constexpr int longestWaitMilliseconds = 120000;
    // While the model is refreshing worktrees the count reads -1, so a half-filled list never
    // satisfies the wait.
    const int listed = m_model.isRefreshingWorktrees() ? -1 : static_cast<int>(m_model.worktrees().size());
    if (listed < m_expectedWorktrees || !*m_contentShown) {
        if (++m_listingWaits * pollMilliseconds >= longestWaitMilliseconds) {
            // The message names what was still missing: the content frame first, otherwise the
            // worktree count.
            if (*m_contentShown)
                std::fprintf(stderr, "The model listed %d of %d worktrees\n", listed, m_expectedWorktrees);
            else
                std::fputs("No frame showed the window's content\n", stderr);
            QCoreApplication::exit(6);
            return;
        }
        QTimer::singleShot(pollMilliseconds, this, &StartupReport::reportWhenListed);
        return;
    }
    std::printf("worktrees %d\nrss-kb %lld\n", listed, static_cast<long long>(residentKilobytes().value_or(-1)));
    std::fflush(stdout);
    QCoreApplication::exit(0);
}
