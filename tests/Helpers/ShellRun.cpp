#include "ShellRun.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/Values/WorktreeValue.h"
#include "Features/Root/SidebarSections.h"
#include "QmlWarningMonitor.h"
#include "Shared/Foundation/StandardizedPath.h"
#include "ShownFigures.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QKeySequence>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>

// Qt GUI's entries for a mouse event and a key event from the window system, the ones Qt's tests use.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                                    const QString& text, bool autorepeat, ushort count);
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global, Qt::MouseButtons state,
                                      Qt::MouseButton button, QEvent::Type type, Qt::KeyboardModifiers modifiers, int timestamp);

namespace {
// Long enough for a section's first layout and its first data to arrive.
constexpr int settleMilliseconds = 400;
constexpr int screenshotSettleMilliseconds = 1200;
// Long enough for what a click starts to be under way; the shot then waits until the model is idle.
constexpr int clickSettleMilliseconds = 300;
// The review sheet's shot: how often its state is looked at, and for how long at most.
constexpr int reviewPollMilliseconds = 200;
constexpr int reviewPollLimit = 600;
// The item of that name in the visual tree beneath `item`: items a Loader made are not its QObject
// children.
QQuickItem* itemNamed(QQuickItem* item, const QString& name)
{
    if (!item || item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = itemNamed(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

ShellRun::ShellRun(QQuickWindow& window, const QmlWarningMonitor& monitor, const AppModel& model, QObject* parent)
    : QObject(parent), m_window(window), m_monitor(monitor), m_model(model)
{
}

void ShellRun::setPanelOpener(std::function<QQuickWindow*()> openPanel)
{
    m_openPanel = std::move(openPanel);
}

bool ShellRun::isRequested()
{
    return qEnvironmentVariableIntValue("TALLOWMERE_SMOKE_TEST") == 1 || !qEnvironmentVariable("TALLOWMERE_SCREENSHOT").isEmpty();
}

bool ShellRun::startFromEnvironment()
{
    const QString section = qEnvironmentVariable("TALLOWMERE_SECTION");
    if (!section.isEmpty() && !selectSection(section)) {
        std::fprintf(stderr, "No section is called \"%s\"\n", qUtf8Printable(section));
        return false;
    }
    m_screenshotPath = qEnvironmentVariable("TALLOWMERE_SCREENSHOT");
    if (!m_screenshotPath.isEmpty()) {
        m_screenshotWindow = &m_window;
        // A taller window shows a long form whole; a smaller one what a small screen shows.
        if (const int height = qEnvironmentVariableIntValue("TALLOWMERE_SCREENSHOT_HEIGHT"); height > 0)
            m_window.setHeight(height);
        if (const int width = qEnvironmentVariableIntValue("TALLOWMERE_SCREENSHOT_WIDTH"); width > 0)
            m_window.setWidth(width);
        if (qEnvironmentVariable("TALLOWMERE_SCREENSHOT_WINDOW") == QStringLiteral("panel")) {
            m_screenshotWindow = m_openPanel ? m_openPanel() : nullptr;
            if (!m_screenshotWindow) {
                std::fprintf(stderr, "The tray panel could not be opened\n");
                return false;
            }
        }
        m_keys = qEnvironmentVariable("TALLOWMERE_SCREENSHOT_KEYS").split(u',', Qt::SkipEmptyParts);
        m_reviewPath = qEnvironmentVariable("TALLOWMERE_SCREENSHOT_REVIEW");
        if (!m_reviewPath.isEmpty()) {
            m_reviewStep = qEnvironmentVariable("TALLOWMERE_SCREENSHOT_REVIEW_STEP", QStringLiteral("review"));
            m_reviewTimer = new QTimer(this);
            connect(m_reviewTimer, &QTimer::timeout, this, &ShellRun::advanceReview);
            m_reviewTimer->start(reviewPollMilliseconds);
            return true;
        }
        m_clicks = qEnvironmentVariable("TALLOWMERE_SCREENSHOT_CLICK").split(u',', Qt::SkipEmptyParts);
        QTimer::singleShot(screenshotSettleMilliseconds, this, &ShellRun::clickNext);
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
    return m_window.setProperty("section", section);
}

void ShellRun::visitNextSection()
{
    if (m_sectionsToVisit.isEmpty()) {
        finishSmokeTest();
        return;
    }
    const QString section = m_sectionsToVisit.takeFirst();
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
    QCoreApplication::exit(warnings.isEmpty() ? 0 : 2);
}

void ShellRun::setBusyCheck(std::function<bool()> isBusy)
{
    m_isBusy = std::move(isBusy);
}

bool ShellRun::retryWhileBusy(int& waits, void (ShellRun::*step)())
{
    constexpr int pollMilliseconds = 200;
    constexpr int longestWaitMilliseconds = 20000;
    if (m_isBusy && m_isBusy() && ++waits * pollMilliseconds < longestWaitMilliseconds) {
        QTimer::singleShot(pollMilliseconds, this, step);
        return true;
    }
    return false;
}

void ShellRun::takeScreenshotWhenIdle()
{
    if (retryWhileBusy(m_screenshotWaits, &ShellRun::takeScreenshotWhenIdle))
        return;
    // What the model published last still has to be laid out and drawn.
    QTimer::singleShot(m_screenshotWaits > 0 || m_clickedAny ? screenshotSettleMilliseconds / 2 : 0, this, &ShellRun::takeScreenshot);
}

void ShellRun::clickNext()
{
    if (m_clicks.isEmpty()) {
        pressNextKey();
        return;
    }
    // What the last click started (a scan, say) finishes before the next click looks for its item.
    if (retryWhileBusy(m_clickWaits, &ShellRun::clickNext))
        return;
    m_clickWaits = 0;
    // "<name>=<index>" picks the entry at that index of a combo box, as the user's choice does.
    const QStringList entry = m_clicks.takeFirst().trimmed().split(u'=');
    const QString name = entry.first();
    QObject* target = m_screenshotWindow->findChild<QObject*>(name);
    if (!target)
        target = m_screenshotWindow->contentItem()->findChild<QObject*>(name);
    // List rows and what a popup shows are only in the visual tree.
    if (!target)
        target = itemNamed(m_screenshotWindow->contentItem(), name);
    bool clicked = false;
    if (const QVariant enabled = target ? target->property("enabled") : QVariant(); enabled.isValid() && !enabled.toBool()) {
        std::fprintf(stderr, "The item %s is disabled\n", qUtf8Printable(name));
    } else if (target && entry.size() == 2) {
        const int index = entry.last().toInt(&clicked);
        clicked = clicked && target->setProperty("currentIndex", index)
            && QMetaObject::invokeMethod(target, "activated", Q_ARG(int, index));
    } else if (target) {
        clicked = clickAtCentre(qobject_cast<QQuickItem*>(target));
    }
    if (!clicked) {
        std::fprintf(stderr, "No item to click is called %s\n", qUtf8Printable(name));
        QCoreApplication::exit(5);
        return;
    }
    // The shot after clicks waits a little longer: a click may start work the busy check does not
    // cover (a move to the Trash).
    m_clickedAny = true;
    QTimer::singleShot(clickSettleMilliseconds, this, &ShellRun::clickNext);
}

void ShellRun::pressNextKey()
{
    if (m_keys.isEmpty()) {
        takeScreenshotWhenIdle();
        return;
    }
    // What the last key started (a scan, say) finishes before the next key.
    if (retryWhileBusy(m_keyWaits, &ShellRun::pressNextKey))
        return;
    m_keyWaits = 0;
    const QString step = m_keys.takeFirst().trimmed();
    if (!pressKeys(step)) {
        // What it tabs to may not be there yet (a sheet still checking): the step is tried again.
        if (step.contains(QLatin1String("tab-to=")) && ++m_tabRetries < 40) {
            m_keys.prepend(step);
            QTimer::singleShot(clickSettleMilliseconds, this, &ShellRun::pressNextKey);
            return;
        }
        std::fprintf(stderr, "The keys \"%s\" could not be pressed\n", qUtf8Printable(step));
        QCoreApplication::exit(5);
        return;
    }
    m_tabRetries = 0;
    m_clickedAny = true;
    QTimer::singleShot(clickSettleMilliseconds, this, &ShellRun::pressNextKey);
}

bool ShellRun::pressKeys(const QString& step)
{
    if (step == QLatin1String("open-panel")) {
        // Opened again as a click on the tray icon opens it (after a key closed it).
        QQuickWindow* panel = m_openPanel && m_screenshotWindow != &m_window ? m_openPanel() : nullptr;
        return panel == m_screenshotWindow && panel->isVisible();
    }
    // The window resized as the user (or a window manager snapping it) resizes it.
    if (step.startsWith(QLatin1String("size="))) {
        const QStringList size = step.section(u'=', 1).split(u'x');
        bool wide = false;
        bool tall = false;
        const int width = size.size() == 2 ? size.first().toInt(&wide) : 0;
        const int height = size.size() == 2 ? size.last().toInt(&tall) : 0;
        if (!wide || !tall || width < 1 || height < 1 || m_screenshotWindow != &m_window)
            return false;
        m_window.resize(width, height);
        return true;
    }
    const bool forwards = step.startsWith(QLatin1String("tab-to="));
    if (forwards || step.startsWith(QLatin1String("backtab-to="))) {
        const QString name = step.section(u'=', 1);
        // Every item the focus can reach, a few times over. A list has the focus while its current
        // row does.
        for (int presses = 0; presses < 80; ++presses) {
            sendKey(Qt::Key_Tab, forwards ? Qt::NoModifier : Qt::ShiftModifier);
            if (const QQuickItem* item = itemNamed(m_screenshotWindow->contentItem(), name); item && item->hasActiveFocus())
                return true;
        }
        return false;
    }
    const QString keys = step.section(u'*', 0, 0);
    const int times = step.contains(u'*') ? step.section(u'*', 1).toInt() : 1;
    const QKeySequence sequence = QKeySequence::fromString(keys, QKeySequence::PortableText);
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown || times < 1)
        return false;
    for (int press = 0; press < times; ++press)
        sendKey(sequence[0].key(), sequence[0].keyboardModifiers());
    return true;
}

void ShellRun::sendKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Through the window system's queue, delivered before this returns, as a real key press would come.
    // A printable key without Ctrl types its character, so a step can type into a field.
    QString text;
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde && !(modifiers & Qt::ControlModifier)) {
        const QChar character(key);
        text = modifiers & Qt::ShiftModifier ? QString(character) : QString(character.toLower());
    }
    qt_handleKeyEvent(m_screenshotWindow, QEvent::KeyPress, key, modifiers, text, false, 1);
    qt_handleKeyEvent(m_screenshotWindow, QEvent::KeyRelease, key, modifiers, text, false, 1);
}

bool ShellRun::clickAtCentre(QQuickItem* item)
{
    if (!item || !item->isVisible() || item->window() != m_screenshotWindow)
        return false;
    // Through the window system's queue, as a real click (and Qt's own test clicks) would come:
    // a press and a release at the item's centre.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const QPointF global = m_screenshotWindow->mapToGlobal(centre);
    static int timestamp = 0;
    qt_handleMouseEvent(m_screenshotWindow, centre, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                        Qt::NoModifier, timestamp += 10);
    qt_handleMouseEvent(m_screenshotWindow, centre, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                        Qt::NoModifier, timestamp += 10);
    // The pointer then rests in the window's top right corner, so no tool tip covers the shot.
    const QPointF corner(m_screenshotWindow->width() - 1, 1);
    qt_handleMouseEvent(m_screenshotWindow, corner, m_screenshotWindow->mapToGlobal(corner), Qt::NoButton, Qt::NoButton,
                        QEvent::MouseMove, Qt::NoModifier, timestamp += 10);
    return true;
}

void ShellRun::takeScreenshot()
{
    const QImage image = m_screenshotWindow->grabWindow();
    if (image.isNull() || !image.save(m_screenshotPath, "PNG")) {
        std::fprintf(stderr, "Could not write the screenshot %s\n", qUtf8Printable(m_screenshotPath));
        QCoreApplication::exit(4);
        return;
    }
    if (const QString figures = qEnvironmentVariable("TALLOWMERE_SCREENSHOT_FIGURES"); !figures.isEmpty()) {
        QFile file(figures);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(ShownFigures::json(m_model)) < 0) {
            std::fprintf(stderr, "Could not write the figures %s\n", qUtf8Printable(figures));
            QCoreApplication::exit(4);
            return;
        }
    }
    for (const auto& warning : m_monitor.warnings())
        std::fprintf(stderr, "QML warning: %s\n", qUtf8Printable(warning));
    QCoreApplication::exit(0);
}

void ShellRun::advanceReview()
{
    if (++m_reviewPolls > reviewPollLimit) {
        std::fprintf(stderr, "The review sheet of %s did not reach its %s step\n", qUtf8Printable(m_reviewPath),
                     qUtf8Printable(m_reviewStep));
        m_reviewTimer->stop();
        QCoreApplication::exit(5);
        return;
    }
    QQuickItem* screen = itemNamed(m_window.contentItem(), QStringLiteral("worktreesView"));
    if (!screen)
        return;
    QObject* sheet = screen->property("reviewSheet").value<QObject*>();
    if (!sheet) {
        // Opens the sheet as the worktree's "Preserve & Clean" button does, once the worktree is
        // listed and sized, so the run reports the space it gave back.
        if (m_isBusy && m_isBusy())
            return;
        const QString id = StandardizedPath::of(m_reviewPath);
        for (const Worktree& worktree : m_model.worktrees()) {
            if (worktree.id() == id)
                screen->setProperty("cleanupTarget", QVariant::fromValue(WorktreeValue(worktree)));
        }
        return;
    }
    QObject* session = sheet->property("session").value<QObject*>();
    const QString phase = session ? session->property("phase").toString() : QString();
    if (phase == QLatin1String("blocked")) {
        std::fprintf(stderr, "The review was stopped: %s\n", qUtf8Printable(session->property("blockedMessage").toString()));
        m_reviewTimer->stop();
        QCoreApplication::exit(5);
        return;
    }
    bool ready = false;
    if (m_reviewStep == QLatin1String("review") || m_reviewStep == QLatin1String("details")) {
        ready = phase == QLatin1String("review");
        // The details: the review scrolled to its end, where the local files are listed.
        auto* content = sheet->property("contentItem").value<QQuickItem*>();
        auto* flickable = ready && m_reviewStep == QLatin1String("details")
            ? itemNamed(content, QStringLiteral("reviewPane"))->property("contentItem").value<QQuickItem*>()
            : nullptr;
        if (flickable)
            flickable->setProperty("contentY", std::max(0.0, flickable->property("contentHeight").toDouble() - flickable->height()));
    } else if (m_reviewStep == QLatin1String("review-waiting")) {
        // While the check waits on a remote, once it says which one.
        ready = phase == QLatin1String("checking")
            && session->property("checkingText").toString().startsWith(QLatin1String("Asking"));
    } else if (phase == QLatin1String("review") && !m_reviewStarted) {
        m_reviewStarted = true;
        QMetaObject::invokeMethod(session, "start");
    } else if (m_reviewStep == QLatin1String("running")) {
        // Once the run is past its first stages.
        const auto& active = m_model.activeCleanup();
        ready = phase == QLatin1String("running") && active && active->stage >= CleanupStage::pushing;
    } else if (m_reviewStep == QLatin1String("running-stalled")) {
        // Once the push has stalled long enough for the run to say what it waits on.
        const auto& active = m_model.activeCleanup();
        ready = phase == QLatin1String("running") && active && active->stage == CleanupStage::pushing
            && active->detail.value_or(QString()).startsWith(QLatin1String("Waiting for"));
    } else {
        ready = phase == QLatin1String("finished");
    }
    if (!ready)
        return;
    m_reviewTimer->stop();
    // Keys (a resize, say) work the sheet as it is now, and the shot follows them.
    if (!m_keys.isEmpty())
        QTimer::singleShot(screenshotSettleMilliseconds, this, &ShellRun::pressNextKey);
    // The receipt waits for what follows the run: the worktrees and folders sized afresh.
    else if (m_reviewStep == QLatin1String("receipt"))
        QTimer::singleShot(screenshotSettleMilliseconds, this, &ShellRun::takeScreenshotWhenIdle);
    else
        QTimer::singleShot(screenshotSettleMilliseconds, this, &ShellRun::takeScreenshot);
}
