#include "App/DesktopFolderOpener.h"
#include "App/MainWindowActivator.h"
#include "Services/Notifications/NotificationCenterDelegate.h"

#include <QDesktopServices>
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
    QTest::qWait(50);
    EXPECT_FALSE(closed.isVisible());
    EXPECT_EQ(QGuiApplication::topLevelWindows().size(), windowsBefore);
}

struct IgnoringModel final : IncidentHandling {
    void snoozeIncident(qint64) override {}
    void ignoreCurrentIncident() override {}
};

// Closing the main window only hides it; a click on a notification or its "Review cleanup" shows it
// again, in front of any other window, and opens no other.
TEST(MainWindowActivator, ANotificationBringsBackAClosedMainWindow)
{
    for (const QString& action : {NotificationResponse::defaultActionIdentifier, QStringLiteral("action.review")}) {
        SCOPED_TRACE(action.toStdString());
        QWindow other;
        other.show();
        QWindow closedDialog;
        QWindow main;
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

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

TEST(DesktopFolderOpener, OpensTheFolderAsAFileURL)
{
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    EXPECT_TRUE(DesktopFolderOpener().openFolder("/home/me/My Projects"));
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0], QUrl::fromLocalFile("/home/me/My Projects"));
}

} // namespace

#include "DesktopAdaptersTests.moc"
