/*
 * Tests that the main window's frame and sidebar section are saved through WindowStateStore, a
 * JSON file in a folder, and restored at the next start. MainWindowState binds a window to a
 * store: restore() reads the file and applies what is valid, a change of the window's section
 * property is written at once, and save() writes the frame. The static placement() decides whether
 * a saved frame can still be reached on the current screens. Bad, oversized or off-screen data
 * leaves the window's own values in place.
 */
#include "App/MainWindowState.h"
#include "Persistence/WindowStateStore.h"
#include "Support/TemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// A window that carries its section as the main window does.
class SectionWindow : public QWindow {
    Q_OBJECT
    Q_PROPERTY(QString section MEMBER m_section NOTIFY sectionChanged)

public:
    // SectionWindow stands in for the main window by exposing a writable "section" property with a
    // change signal.
    explicit SectionWindow(const QString& section) : m_section(section) {}
    QString section() const { return m_section; }

signals:
    void sectionChanged();

private:
    QString m_section;
};

TEST(MainWindowState, AFrameComesBackOnlyWhereItsTitleBarCanBeTakenHoldOf)
{
    // The first screen is 1050 pixels high, as a desktop with a panel might leave it, and the
    // second starts where the first ends at x 1920.
    const QList<QRect> twoScreens{QRect(0, 0, 1920, 1050), QRect(1920, 0, 1280, 1024)};
    const QList<QRect> oneScreen{QRect(0, 0, 1920, 1050)};
    struct Case {
        const char* name;
        QRect saved;
        QList<QRect> screens;
        bool kept;
    };
    const QList<Case> cases{
        {"inside the first screen", QRect(100, 80, 1080, 720), twoScreens, true},
        {"on the second screen", QRect(2000, 100, 1080, 720), twoScreens, true},
        {"the second screen gone", QRect(2000, 100, 1080, 720), oneScreen, false},
        {"mostly beyond the right edge, the title bar's start still on screen", QRect(1800, 100, 1080, 720), oneScreen, true},
        {"only a sliver left on screen", QRect(1880, 100, 1080, 720), oneScreen, false},
        {"title bar above the screen", QRect(100, -200, 1080, 720), oneScreen, false},
        {"no screens", QRect(100, 80, 1080, 720), {}, false},
        {"no frame", QRect(), oneScreen, false},
    };
    // In the kept cases the sliver ending at 1920 decides it: from x 1800 there are 120 pixels of
    // title bar still on screen and the frame is kept; from x 1880 only 40 remain and it is not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto placed = MainWindowState::placement(c.saved, c.screens);
        EXPECT_EQ(placed.has_value(), c.kept);
        // A kept frame comes back exactly as saved, never moved or clipped to fit the screen.
        EXPECT_EQ(placed.value_or(c.saved), c.saved);
    }
}

TEST(MainWindowState, FrameAndSectionComeBackAtTheNextStart)
{
    TemporaryFolder folder;
    const QRect frame(40, 30, 700, 500); // within the offscreen screen of 800 by 600
    {
        WindowStateStore store(JsonFileStoreOptions{folder.path(), nullptr});
        SectionWindow window(QStringLiteral("overview"));
        MainWindowState state(window, store);
        // Restoring from an empty folder first shows that a missing file is no obstacle to saving
        // later.
        state.restore();
        window.setGeometry(frame);
        // A change of section is kept at once.
        window.setProperty("section", QStringLiteral("history"));
        // A second store on the same folder reads the file from disk, so this proves the section
        // reached the file before save() was called.
        EXPECT_EQ(WindowStateStore(JsonFileStoreOptions{folder.path(), nullptr}).load().section, QStringLiteral("history"));
        state.save();
    }
    WindowStateStore store(JsonFileStoreOptions{folder.path(), nullptr});
    SectionWindow window(QStringLiteral("overview"));
    // The second window starts at a different size, so matching geometry afterwards can only come
    // from the restored frame.
    window.resize(1080, 720);
    MainWindowState state(window, store);
    state.restore();
    EXPECT_EQ(window.section(), QStringLiteral("history"));
    EXPECT_EQ(window.geometry(), frame);
}

// Each case writes one state file and restores into a window that already has a frame and the
// "overview" section.
TEST(MainWindowState, AnOffScreenFrameAnUnknownSectionOrAnUnreadableFileLeaveTheDefaults)
{
    struct Case {
        const char* name;
        QByteArray file;
    };
    const QList<Case> cases{
        {"off screen", R"({"schemaVersion": 1, "maximized": false, "section": "history", "x": 5000, "y": 40, "width": 700, "height": 500})"},
        {"unknown section", R"({"schemaVersion": 1, "maximized": false, "section": "nowhere"})"},
        {"not JSON", "{"},
        {"coordinates out of range", R"({"schemaVersion": 1, "maximized": false, "section": "history", "x": 1e12, "y": 0, "width": 700, "height": 500})"},
        // Valid, but padded past what a window state can ever need: not read at all.
        {"larger than a window state can be",
         QByteArray(R"({"schemaVersion": 1, "maximized": false, "section": "history", "x": 40, "y": 30, "width": 700, "height": 500})")
             .leftJustified(1024 * 1024 + 1, ' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        folder.write(QString::fromLatin1(WindowStateStore::fileName), c.file);
        WindowStateStore store(JsonFileStoreOptions{folder.path(), nullptr});
        SectionWindow window(QStringLiteral("overview"));
        window.setGeometry(10, 20, 600, 400);
        MainWindowState(window, store).restore();
        EXPECT_EQ(window.geometry(), QRect(10, 20, 600, 400));
        // Only in the off-screen case is the section still applied: the frame is dropped but the
        // rest of the file is good, while every other case leaves "overview" in place.
        EXPECT_EQ(window.section() == QStringLiteral("history"), QByteArray(c.name) == "off screen");
    }
}

TEST(WindowStateStore, LivesInTheUsersStateFolder)
{
    // The variable is saved first and put back at the end, since the environment is shared by
    // every test in the process.
    const QByteArray before = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/tmp/state-home");
    EXPECT_EQ(WindowStateStore::defaultDirectory(), QStringLiteral("/tmp/state-home/Tallowmere"));
    // A relative value is not a usable state folder, so the default under the home folder is used,
    // just as when the variable is unset.
    qputenv("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(WindowStateStore::defaultDirectory(), QDir::homePath() + QStringLiteral("/.local/state/Tallowmere"));
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(WindowStateStore::defaultDirectory(), QDir::homePath() + QStringLiteral("/.local/state/Tallowmere"));
    // When the variable was unset to begin with, it is already unset here and nothing needs
    // restoring.
    if (!before.isNull())
        qputenv("XDG_STATE_HOME", before);
}

} // namespace

#include "MainWindowStateTests.moc"
