/*
 * Tests the tray icon and its panel, which follow the storage level of an AppModel built on test
 * doubles, together with the closing of the main window and the theme. The fixture sets absolute
 * thresholds and feeds readings through read(), while RecordingDesktopServices records what the
 * panel asks for. TrayIcon keeps one QML panel window that togglePanel opens and closes, and
 * followTray shows or hides the icon as the check set by setTrayCheck reports. MainWindowClosing
 * either quits through the model or hides the window, depending on whether the tray is shown.
 */
#include "App/Doubles/RecordingDesktopServices.h"
#include "App/MainWindowActivator.h"
#include "App/MainWindowClosing.h"
#include "App/ReturnPressesButtons.h"
#include "App/SymbolIcons.h"
#include "App/Theme.h"
#include "App/TrayIcon.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/Areas/StorageModel.h"
#include "ApplicationModel/Doubles/ModelDoubles.h"

#include <QApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class TrayIconTest : public ::testing::Test {
protected:
    TrayIconTest()
    {
        // Under these settings, free space under 200 GB is a warning and under 50 GB is critical.
        doubles.settings->setThresholdMode(ThresholdMode::absolute);
        doubles.settings->setWarningAbsoluteBytes(200'000'000'000);
        doubles.settings->setCriticalAbsoluteBytes(50'000'000'000);
        AppModel::setInstance(&model);
        // The model and desktop services are installed as the shared instances the QML panel
        // reaches for.
        DesktopServices::setInstance(&desktop);
        // This import path lets the engine find the program's QML module, which the test main
        // registers.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
    ~TrayIconTest() override { AppModel::setInstance(nullptr); }

    // Every reading comes from a 500 GB disk, with only the free space changing.
    void read(qint64 available) { model.storageArea().setStorage(doubles.snapshot(available, 500'000'000'000)); }
    // Opens the panel and waits until it takes the keys; null when it does not.
    static QQuickWindow* openPanel(TrayIcon& tray)
    {
        tray.togglePanel();
        QQuickWindow* panel = tray.panel();
        // A panel that is shown but never becomes active would not take key presses, so such a
        // panel counts as null.
        return panel && QTest::qWaitForWindowActive(panel) ? panel : nullptr;
    }

    ModelDoubles doubles;
    AppModel model{doubles.services()};
    RecordingDesktopServices desktop;
    QQmlEngine engine;
};

} // namespace

TEST_F(TrayIconTest, IconAndToolTipFollowTheStorageLevel)
{
    TrayIcon tray(model, engine);
    struct Case {
        const char* name;
        std::optional<qint64> available;
        QString symbol;
    };
    const QList<Case> cases{
        {"no reading", std::nullopt, "internaldrive"},
        {"warning", 100'000'000'000, "exclamationmark.triangle"},
        {"critical", 10'000'000'000, "exclamationmark.octagon"},
        {"normal again", 300'000'000'000, "internaldrive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.available)
            read(*c.available);
        EXPECT_EQ(tray.icon().icon().name(), SymbolIcons::iconName(c.symbol));
        // The tooltip is always the model's menu bar accessibility value, whatever the level.
        EXPECT_EQ(tray.icon().toolTip(), model.menuBarAccessibilityValue());
    }
    EXPECT_TRUE(tray.icon().toolTip().contains(QStringLiteral("Healthy")));
}

TEST_F(TrayIconTest, ThresholdChangeAloneUpdatesTheIcon)
{
    TrayIcon tray(model, engine);
    read(300'000'000'000);
    // Raising the warning threshold to 400 GB makes the 300 GB already read a warning without a
    // new reading.
    doubles.settings->setWarningAbsoluteBytes(400'000'000'000);
    EXPECT_EQ(tray.icon().icon().name(), SymbolIcons::iconName(QStringLiteral("exclamationmark.triangle")));
    EXPECT_TRUE(tray.icon().toolTip().contains(QStringLiteral("Low space")));
}

TEST_F(TrayIconTest, WithoutATrayNothingIsShown)
{
    // The offscreen platform has no system tray, and the test relies on that.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()); // offscreen has none
    TrayIcon tray(model, engine);
    EXPECT_FALSE(tray.show());
    EXPECT_FALSE(tray.isShown());
}

TEST_F(TrayIconTest, ClickOpensAFramelessPanelThatNeverBecomesTheMainWindow)
{
    read(100'000'000'000);
    TrayIcon tray(model, engine);
    tray.togglePanel();
    QQuickWindow* panel = tray.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->flags().testFlag(Qt::FramelessWindowHint));
    // The panel must never become the main window, so reveal and activation never land on it.
    EXPECT_FALSE(MainWindowActivator::canBecomeMain(*panel));
    auto* level = panel->findChild<QQuickItem*>(QStringLiteral("panelLevel"));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->property("title").toString(), QStringLiteral("Low space"));

    // A click while it is open closes it, and the same window opens again later.
    tray.togglePanel();
    EXPECT_FALSE(panel->isVisible());
    // The wait goes beyond the moment the panel hid, since a toggle right after hiding is taken as
    // the click that hid it, as the last panel test shows.
    QTest::qWait(400);
    tray.togglePanel();
    // The same panel window is reused, not built again.
    EXPECT_EQ(tray.panel(), panel);
    EXPECT_TRUE(panel->isVisible());
}

// The panel from the keyboard alone: the arrows and Tab go through its commands with a ring on
// the focused one, and Return or Space presses it.
TEST_F(TrayIconTest, ThePanelsCommandsAreReachedAndPressedByKeys)
{
    // Installing ReturnPressesButtons makes Return press the focused command; Space presses it
    // without this.
    ReturnPressesButtons::install();
    TrayIcon tray(model, engine);
    QQuickWindow* panel = openPanel(tray);
    ASSERT_NE(panel, nullptr);
    const auto focused = [&] {
        const QQuickItem* item = panel->activeFocusItem();
        return item ? item->objectName() : QString();
    };
    const auto ringShown = [&](const QString& name) {
        auto* action = panel->findChild<QQuickItem*>(name);
        auto* ring = action ? action->findChild<QQuickItem*>(QStringLiteral("focusRing")) : nullptr;
        return ring && ring->isVisible();
    };

    // With nothing focused, Up goes to the last command, Quit, and a second Up moves to Monitoring
    // above it.
    QTest::keyClick(panel, Qt::Key_Up);
    EXPECT_EQ(focused(), QStringLiteral("panelQuit"));
    EXPECT_TRUE(ringShown(QStringLiteral("panelQuit")));
    QTest::keyClick(panel, Qt::Key_Up);
    EXPECT_EQ(focused(), QStringLiteral("panelMonitoring"));
    // The ring follows focus, so the command that lost focus no longer shows one.
    EXPECT_FALSE(ringShown(QStringLiteral("panelQuit")));
    QTest::keyClick(panel, Qt::Key_Space);
    EXPECT_TRUE(model.isMonitoring());
    QTest::keyClick(panel, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), QStringLiteral("panelOpen"));
    EXPECT_TRUE(ringShown(QStringLiteral("panelOpen")));
    QTest::keyClick(panel, Qt::Key_Return);
    // Open goes through the desktop services' showMainWindow and then closes the panel.
    EXPECT_EQ(desktop.calls(), QStringList{QStringLiteral("showMainWindow")});
    EXPECT_FALSE(panel->isVisible());
    // Monitoring is stopped again so the model is not left running when the test ends.
    model.pauseMonitoring();
}

// Opened again after a command was used by keys, the panel shows no ring and Return presses nothing.
TEST_F(TrayIconTest, EachOpeningStartsWithNoCommandFocused)
{
    ReturnPressesButtons::install();
    TrayIcon tray(model, engine);
    QQuickWindow* panel = openPanel(tray);
    ASSERT_NE(panel, nullptr);
    QTest::keyClick(panel, Qt::Key_Up);
    QTest::keyClick(panel, Qt::Key_Up);
    ASSERT_EQ(panel->activeFocusItem()->objectName(), QStringLiteral("panelMonitoring"));
    QTest::keyClick(panel, Qt::Key_Space);
    ASSERT_TRUE(model.isMonitoring());

    // Closed by a click on the icon, opened by the next.
    tray.togglePanel();
    ASSERT_FALSE(panel->isVisible());
    QTest::qWait(400);
    ASSERT_EQ(openPanel(tray), panel);
    const QQuickItem* focused = panel->activeFocusItem();
    EXPECT_FALSE(focused && focused->objectName().startsWith(QStringLiteral("panel")));
    for (auto* ring : panel->findChildren<QQuickItem*>(QStringLiteral("focusRing")))
        EXPECT_FALSE(ring->isVisible());
    // With nothing focused, Return presses no command, so monitoring stays on and the panel stays
    // open.
    QTest::keyClick(panel, Qt::Key_Return);
    EXPECT_TRUE(model.isMonitoring());
    EXPECT_TRUE(panel->isVisible());
    // The keys still reach the commands from there.
    QTest::keyClick(panel, Qt::Key_Down);
    // Down from nothing goes to the first command, Scan.
    EXPECT_EQ(panel->activeFocusItem()->objectName(), QStringLiteral("panelScan"));
    model.pauseMonitoring();
}

// Escape closes the panel, with no command focused as with one.
TEST_F(TrayIconTest, EscapeClosesThePanel)
{
    TrayIcon tray(model, engine);
    QQuickWindow* panel = openPanel(tray);
    ASSERT_NE(panel, nullptr);
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    QTest::qWait(400);
    ASSERT_EQ(openPanel(tray), panel);
    QTest::keyClick(panel, Qt::Key_Up);
    ASSERT_EQ(panel->activeFocusItem()->objectName(), QStringLiteral("panelQuit"));
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    // Escape never presses a command, even when one has focus.
    EXPECT_TRUE(desktop.calls().isEmpty());
}

TEST_F(TrayIconTest, ClickThatClosedThePanelByTakingItsFocusDoesNotReopenIt)
{
    TrayIcon tray(model, engine);
    tray.togglePanel();
    QQuickWindow* panel = tray.panel();
    ASSERT_NE(panel, nullptr);
    // The desktop takes the focus first: the panel hides itself, then the click arrives.
    panel->hide();
    tray.togglePanel();
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(TrayIconTest, FollowsATrayThatComesAndGoes)
{
    bool available = false;
    TrayIcon tray(model, engine);
    // The check replaces the real tray query, so the test decides when a tray is there.
    tray.setTrayCheck([&] { return available; });
    QSignalSpy shown(&tray, &TrayIcon::shownChanged);
    EXPECT_FALSE(tray.show());

    available = true;
    tray.followTray();
    EXPECT_TRUE(tray.isShown());
    tray.togglePanel();
    ASSERT_NE(tray.panel(), nullptr);
    ASSERT_TRUE(tray.panel()->isVisible());

    // Gone: the icon and its panel go with it.
    available = false;
    tray.followTray();
    EXPECT_FALSE(tray.isShown());
    // When the tray goes away the open panel is hidden too.
    EXPECT_FALSE(tray.panel()->isVisible());
    tray.followTray();
    // A followTray that finds nothing changed emits nothing, so the third call adds no signal
    // beyond the two.
    ASSERT_EQ(shown.count(), 2);
    EXPECT_TRUE(shown[0][0].toBool());
    EXPECT_FALSE(shown[1][0].toBool());
}

// Without a tray, closing the window quits, as Quit does (after a running cleanup); with one it
// only hides the window; a tray that goes away while the window is closed brings the window back.
TEST_F(TrayIconTest, ClosingTheMainWindowQuitsWithoutATrayAndHidesWithOne)
{
    bool available = false;
    TrayIcon tray(model, engine);
    tray.setTrayCheck([&] { return available; });
    QWindow main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // The close handler quits through the model, whose readyToQuit the spy counts.
    MainWindowClosing closing(main, [this] { model.requestQuit(); });
    QObject::connect(&tray, &TrayIcon::shownChanged, &closing, &MainWindowClosing::setHasTray);
    closing.setHasTray(tray.show());
    QSignalSpy quit(&model, &AppModel::readyToQuit);

    main.close();
    // Without a tray the close quits at once, and the window stays open because the close itself
    // is refused.
    EXPECT_EQ(quit.count(), 1);
    EXPECT_TRUE(main.isVisible());

    available = true;
    tray.followTray();
    main.close();
    // With a tray the close only hides the window, and no quit is asked for.
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(quit.count(), 1);

    available = false;
    tray.followTray();
    // Losing the tray brings a hidden window back, since there would be no other way to reach it.
    EXPECT_TRUE(main.isVisible());
    main.close();
    EXPECT_EQ(quit.count(), 2);
    EXPECT_TRUE(main.isVisible());
}

TEST(Theme, FollowsPaletteAndFontChangesOfTheApplication)
{
    Theme theme;
    QSignalSpy colors(&theme, &Theme::colorsChanged);
    QSignalSpy fonts(&theme, &Theme::fontsChanged);
    const QPalette palette = QGuiApplication::palette();
    const QFont font = QGuiApplication::font();

    QPalette dark = palette;
    // A dark window background with white text is what makes the theme count as dark.
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, Qt::white);
    QGuiApplication::setPalette(dark);
    EXPECT_GE(colors.count(), 1);
    EXPECT_TRUE(theme.dark());

    QFont larger = font;
    // A font sized in pixels has no point size, so a fixed 20 points is used to still get a
    // change.
    larger.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 2 : 20);
    QGuiApplication::setFont(larger);
    EXPECT_GE(fonts.count(), 1);
    EXPECT_EQ(theme.body(), larger);

    // The original palette and font are put back so that later tests see the application's
    // defaults.
    QGuiApplication::setPalette(palette);
    QGuiApplication::setFont(font);
}
