/*
 * Tests the desktop adapters. MainWindowActivator brings back and focuses the main window, either
 * called directly or through a notification response handled by NotificationCenterDelegate.
 * DesktopFolderOpener runs an opener program and turns its exit status and output into a failure
 * text. The window tests compare the count of top-level windows before and after, to show that no
 * window was created. The folder-opener tests use fake programs that exit with a set status, print
 * set text and record their arguments in a file beside them.
 */
#include "App/DesktopFolderOpener.h"
#include "App/MainWindowActivator.h"
#include "Services/Notifications/NotificationCenterDelegate.h"
#include "Support/FakeProgram.h"

#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

TEST(MainWindowActivator, BringsTheFirstOpenMainWindowForward)
{
    QWindow closed;
    closed.setTitle("closed");
    QWindow panel;
    panel.setFlags(Qt::Tool);
    panel.show();
    QWindow main;
    main.show();
    // Shown, then minimized. It must come back unminimized and take focus ahead of the hidden
    // window, the tool panel and other, which was shown after it.
    main.showMinimized();
    QWindow other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

    const auto windowsBefore = QGuiApplication::topLevelWindows().size();
    MainWindowActivator().activateApp();
    EXPECT_FALSE(main.windowStates() & Qt::WindowMinimized);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == &main; }, 2000));
    EXPECT_FALSE(closed.isVisible());
    EXPECT_EQ(QGuiApplication::topLevelWindows().size(), windowsBefore);
}

TEST(MainWindowActivator, WithoutAMainWindowNothingOpens)
{
    QWindow closed;
    QWindow panel;
    panel.setFlags(Qt::Popup);
    panel.show();
    const auto windowsBefore = QGuiApplication::topLevelWindows().size();
    MainWindowActivator().activateApp();
    // Gives any queued activation time to happen before checking that nothing was shown.
    QTest::qWait(50);
    EXPECT_FALSE(closed.isVisible());
    EXPECT_EQ(QGuiApplication::topLevelWindows().size(), windowsBefore);
}

// Does nothing on incidents, so the test observes only what the activator does.
struct IgnoringModel final : IncidentHandling {
    void snoozeIncident(qint64) override {}
    void ignoreCurrentIncident() override {}
};

// Closing the main window only hides it; a click on a notification or its "Review cleanup" shows it
// again, in front of any other window, and opens no other.
TEST(MainWindowActivator, ANotificationBringsBackAClosedMainWindow)
{
    // Fresh windows on each pass, once for the notification's default action and once for the
    // review action.
    for (const QString& action : {NotificationResponse::defaultActionIdentifier, QStringLiteral("action.review")}) {
        SCOPED_TRACE(action.toStdString());
        QWindow other;
        other.show();
        QWindow closedDialog;
        QWindow main;
        // Given the main window's name, then closed below, so the window is hidden but not
        // destroyed.
        main.setObjectName(MainWindowActivator::mainWindowName);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        main.close();
        ASSERT_FALSE(main.isVisible());
        const auto windowsBefore = QGuiApplication::topLevelWindows().size();

        const auto model = std::make_shared<IgnoringModel>();
        const auto delegate = std::make_shared<NotificationCenterDelegate>(model, std::make_shared<MainWindowActivator>(), nullptr);
        delegate->didReceive(NotificationResponse{action, {}});

        EXPECT_TRUE(main.isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == &main; }, 2000));
        EXPECT_FALSE(closedDialog.isVisible());
        EXPECT_EQ(QGuiApplication::topLevelWindows().size(), windowsBefore);
    }
}

TEST(DesktopFolderOpener, ReportsWhatTheOpenerSaidWhenItFails)
{
    TemporaryFolder folder;
    struct Case {
        const char* name;
        int status;
        QByteArray said;
        // With "%1" for the program's path; absent: it opened.
        std::optional<QString> failure;
    };
    // A failure quotes the program and its status. When the program printed anything, the last
    // line of that output is added, and the text ends with a period.
    const QList<Case> cases{
        {"opens", 0, "", std::nullopt},
        {"no-method", 3, "line one\nxdg-open: no method available for opening 'x'",
         QStringLiteral("\u201c%1\u201d ended with status 3: xdg-open: no method available for opening 'x'.")},
        {"silent", 4, "", QStringLiteral("\u201c%1\u201d ended with status 4.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString program = writeFakeProgram(folder, QString::fromLatin1(c.name), c.status, c.said);
        DesktopFolderOpener opener(program);
        // The outer optional says the callback has run; the inner one holds the failure text and
        // is empty when the folder opened.
        std::optional<std::optional<QString>> answer;
        opener.openFolder("/home/me/My Projects", [&](const std::optional<QString>& failure) { answer = failure; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
        EXPECT_EQ(*answer, c.failure ? std::optional(c.failure->arg(program)) : std::nullopt);
        // The folder goes as a file URL, never as a bare path that could read as an option.
        QFile arguments(program + ".args");
        ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
        EXPECT_EQ(arguments.readAll(), "file:///home/me/My%20Projects\n");
    }

    // A program that does not exist fails with its own text, which gives no status.
    DesktopFolderOpener missing(folder.filePath("not-there"));
    std::optional<std::optional<QString>> answer;
    missing.openFolder("/home/me", [&](const std::optional<QString>& failure) { answer = failure; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
    EXPECT_EQ(*answer, QStringLiteral("\u201c%1\u201d could not be started.").arg(folder.filePath("not-there")));
}

} // namespace
