#include "App/DesktopFolderOpener.h"
#include "App/MainWindowActivator.h"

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

TEST(MainWindowActivator, WithoutAnOpenWindowNothingOpens)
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
