/*
 * Drives the window from environment variables for unattended runs. A run can select a starting
 * section, click named buttons and write a screenshot, report startup timing and memory, or visit
 * every section as a smoke test. startFromEnvironment chooses at most one of screenshot, startup
 * report and smoke test, in that order, and schedules it with single-shot timers on this object.
 * Each run ends the event loop through QCoreApplication::exit, with a code telling what failed: 2
 * for the smoke test, 4 for the screenshot, 5 for a click, 6 for the report. setPanelOpener must
 * come before startFromEnvironment for a panel shot; the other setters are read only when their
 * polling runs.
 */
#include "App/ShellRun.h"

#include "App/QmlWarningMonitor.h"
#include "Features/Root/SidebarSections.h"
#include "Shared/Foundation/ResidentMemory.h"

#include <QCoreApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {
// Long enough for a section's first layout and its first data to arrive.
constexpr int settleMilliseconds = 400;
// Wait before the first click or shot: longer than a section visit, since the whole window and its
// data have to come up. Half of it is also waited after a busy model goes idle.
constexpr int screenshotSettleMilliseconds = 1200;
// Long enough for what a click starts to be under way; the shot then waits until the model is idle.
constexpr int clickSettleMilliseconds = 300;
} // namespace

ShellRun::ShellRun(QQuickWindow& window, const QmlWarningMonitor& monitor, QObject* parent)
    : QObject(parent), m_window(window), m_monitor(monitor)
{
}

void ShellRun::setPanelOpener(std::function<QQuickWindow*()> openPanel)
{
    m_openPanel = std::move(openPanel);
}

bool ShellRun::startFromEnvironment()
{
    const QString section = qEnvironmentVariable("TALLOWMERE_SECTION");
    // An unknown name fails the run at once; a known one is set before any of the modes below, so
    // the shot or the smoke test starts from it.
    if (!section.isEmpty() && !selectSection(section)) {
        std::fprintf(stderr, "No section is called \"%s\"\n", qUtf8Printable(section));
        return false;
    }
    m_screenshotPath = qEnvironmentVariable("TALLOWMERE_SCREENSHOT");
    if (!m_screenshotPath.isEmpty()) {
        m_screenshotWindow = &m_window;
        if (qEnvironmentVariable("TALLOWMERE_SCREENSHOT_WINDOW") == QStringLiteral("panel")) {
            // Without an opener set, asking for the panel fails just as a panel that would not
            // open does.
            m_screenshotWindow = m_openPanel ? m_openPanel() : nullptr;
            if (!m_screenshotWindow) {
                std::fprintf(stderr, "The tray panel could not be opened\n");
                return false;
            }
        }
        // Example: "scan,,confirm " gives "scan" and "confirm ", the doubled comma adding no empty
        // entry; clickNext trims each name.
        m_clicks = qEnvironmentVariable("TALLOWMERE_SCREENSHOT_CLICK").split(u',', Qt::SkipEmptyParts);
        QTimer::singleShot(screenshotSettleMilliseconds, this, &ShellRun::clickNext);
        return true;
    }
    // A value that is not a number reads as 0, so the report then waits for no worktrees.
    if (const QString startup = qEnvironmentVariable("TALLOWMERE_STARTUP_REPORT"); !startup.isEmpty()) {
        reportStartup(startup.toInt());
        return true;
    }
    if (qEnvironmentVariableIntValue("TALLOWMERE_SMOKE_TEST") == 1) {
        m_sectionsToVisit = SidebarSections().all();
        QTimer::singleShot(settleMilliseconds, this, &ShellRun::visitNextSection);
    }
    return true;
}

bool ShellRun::selectSection(const QString& section)
{
    if (!SidebarSections().isSection(section))
        return false;
    // QObject::setProperty returns false when the window declares no such property.
    return m_window.setProperty("section", section);
}

void ShellRun::visitNextSection()
{
    if (m_sectionsToVisit.isEmpty()) {
        finishSmokeTest();
        return;
    }
    const QString section = m_sectionsToVisit.takeFirst();
    // The property is read back, so a section the QML refused or changed also fails the smoke
    // test.
    if (!selectSection(section) || m_window.property("section").toString() != section) {
        std::fprintf(stderr, "The window did not show the section %s\n", qUtf8Printable(section));
        QCoreApplication::exit(2);
        return;
    }
    QTimer::singleShot(settleMilliseconds, this, &ShellRun::visitNextSection);
}

void ShellRun::finishSmokeTest()
{
    const QStringList warnings = m_monitor.warnings();
    for (const auto& warning : warnings)
        std::fprintf(stderr, "QML warning: %s\n", qUtf8Printable(warning));
    // Any QML warning gathered over the whole visit fails the test with exit code 2.
    QCoreApplication::exit(warnings.isEmpty() ? 0 : 2);
}

void ShellRun::setListedWorktrees(std::function<int()> listedWorktrees)
{
    m_listedWorktrees = std::move(listedWorktrees);
}

void ShellRun::reportStartup(int worktrees)
{
    m_expectedWorktrees = worktrees;
    // The render thread may swap the frame: the line goes out there and then, and only once.
    auto reported = std::make_shared<std::atomic<bool>>(false);
    connect(
        &m_window, &QQuickWindow::frameSwapped, this,
        [this, reported] {
            if (reported->exchange(true))
                return;
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
            // reportWhenListed calls the counter, so it is queued back to this object's thread
            // rather than run on the render thread.
            QMetaObject::invokeMethod(this, &ShellRun::reportWhenListed, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

void ShellRun::reportWhenListed()
{
    constexpr int pollMilliseconds = 10;
    constexpr int longestWaitMilliseconds = 120000;
    // With no counter set the count is -1, below any expected count of zero or more, so the run
    // waits out the limit.
    const int listed = m_listedWorktrees ? m_listedWorktrees() : -1;
    if (listed < m_expectedWorktrees) {
        // Example: polls every 10 ms give up after the 12000th, two minutes in, with exit code 6.
        if (++m_listingWaits * pollMilliseconds >= longestWaitMilliseconds) {
            std::fprintf(stderr, "The model listed %d of %d worktrees\n", listed, m_expectedWorktrees);
            QCoreApplication::exit(6);
            return;
        }
        QTimer::singleShot(pollMilliseconds, this, &ShellRun::reportWhenListed);
        return;
    }
    // -1 stands for resident memory that could not be read.
    std::printf("worktrees %d\nrss-kb %lld\n", listed, static_cast<long long>(residentKilobytes().value_or(-1)));
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

void ShellRun::setBusyCheck(std::function<bool()> isBusy)
{
    m_isBusy = std::move(isBusy);
}

void ShellRun::takeScreenshotWhenIdle()
{
    constexpr int pollMilliseconds = 200;
    constexpr int longestWaitMilliseconds = 20000;
    // Example: a model still busy is checked every 200 ms; on the 100th check, about 20 s in, the
    // shot is taken anyway.
    if (m_isBusy && m_isBusy() && ++m_screenshotWaits * pollMilliseconds < longestWaitMilliseconds) {
        QTimer::singleShot(pollMilliseconds, this, &ShellRun::takeScreenshotWhenIdle);
        return;
    }
    // What the model published last still has to be laid out and drawn.
    QTimer::singleShot(m_screenshotWaits > 0 ? screenshotSettleMilliseconds / 2 : 0, this, &ShellRun::takeScreenshot);
}

void ShellRun::clickNext()
{
    if (m_clicks.isEmpty()) {
        takeScreenshotWhenIdle();
        return;
    }
    const QString name = m_clicks.takeFirst().trimmed();
    // The name is looked up among the window's children first, then under its content item.
    QObject* button = m_screenshotWindow->findChild<QObject*>(name);
    if (!button)
        button = m_screenshotWindow->contentItem()->findChild<QObject*>(name);
    // invokeMethod emits the object's clicked signal by name; an object without one fails like a
    // missing one.
    if (!button || !QMetaObject::invokeMethod(button, "clicked")) {
        std::fprintf(stderr, "No button to click is called %s\n", qUtf8Printable(name));
        QCoreApplication::exit(5);
        return;
    }
    QTimer::singleShot(clickSettleMilliseconds, this, &ShellRun::clickNext);
}

void ShellRun::takeScreenshot()
{
    // A grab that yields no image fails the same way as a file that could not be written.
    const QImage image = m_screenshotWindow->grabWindow();
    if (image.isNull() || !image.save(m_screenshotPath, "PNG")) {
        std::fprintf(stderr, "Could not write the screenshot %s\n", qUtf8Printable(m_screenshotPath));
        QCoreApplication::exit(4);
        return;
    }
    // Warnings are printed here but, unlike in the smoke test, do not change the exit code.
    for (const auto& warning : m_monitor.warnings())
        std::fprintf(stderr, "QML warning: %s\n", qUtf8Printable(warning));
    QCoreApplication::exit(0);
}
