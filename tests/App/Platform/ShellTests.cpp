/*
 * Tests the shell's small platform services: symbol names mapped to loadable theme icons, the
 * sidebar section table with its exact parsing, and SystemDesktopServices, which opens web
 * addresses and terminals, reveals folders, copies text and shows the main window. Failures that
 * the desktop reports are sent through the openFailed signal as a title and a message for the
 * window's alert. Environment variables such as PATH and TERMINAL are changed only for the length
 * of a test and then put back. Fake programs and a private message bus stand in for the desktop's
 * own tools.
 */
#include "App/DesktopServices.h"
#include "App/SymbolIcons.h"
#include "App/SystemDesktopServices.h"
#include "Features/Root/SidebarSection.h"
#include "Models/SafetyDisposition.h"
#include "Models/StorageLevel.h"
#include "Shared/Foundation/WebAddress.h"
#include "Support/FakeProgram.h"
#include "Support/PrivateBus.h"
#include "Support/TemporaryFolder.h"

#include <QClipboard>
#include <QDir>
#include <QTest>
#include <QFile>
#include <QSignalSpy>
#include <QGuiApplication>
#include <QIcon>
#include <QMap>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Every symbol the screens name, beside those the enumerations return.
const QStringList screenSymbols{
    "internaldrive", "exclamationmark.triangle", "exclamationmark.octagon", "checkmark.circle",
    "arrow.up.right", "arrow.down.right", "arrow.clockwise", "sparkles", "shippingbox",
    "arrow.triangle.branch", "exclamationmark.bubble", "chart.xyaxis.line", "chart.bar", "doc.text", "doc",
    "clock.arrow.circlepath", "archivebox", "folder.badge.plus", "folder.badge.minus", "plus", "minus",
    "sidebar.right", "cloud", "pin.fill", "person.fill.checkmark", "folder", "lock", "hand.raised",
    "arrow.up.doc", "checkmark.circle.fill", "circle.dotted", "circle", "hammer", "trash", "checklist",
    "macwindow", "arrow.down.circle", "pause.circle", "play.circle", "power", "bell", "bell.slash",
    "bell.badge", "person.crop.circle.badge.exclamationmark",
};

// The storage levels are listed one by one, while the safety dispositions and sidebar sections
// come from allCases, so every value of those two is checked.
QStringList enumerationSymbols()
{
    QStringList symbols;
    for (const auto level : {StorageLevel::normal, StorageLevel::warning, StorageLevel::critical})
        symbols.append(symbolName(level));
    for (const auto disposition : allCases<SafetyDisposition>())
        symbols.append(symbolName(disposition));
    for (const auto section : allCases<SidebarSection>())
        symbols.append(symbolName(section));
    return symbols;
}

TEST(SymbolIcons, EverySymbolHasAnIconThatLoads)
{
    // The icon themes have to be installed before any lookup, otherwise names that exist only in
    // the bundled themes would not load.
    SymbolIcons::installIconThemes();
    for (const QString& symbol : screenSymbols + enumerationSymbols()) {
        SCOPED_TRACE(symbol.toStdString());
        const QString name = SymbolIcons::iconName(symbol);
        ASSERT_FALSE(name.isEmpty());
        const QIcon icon = SymbolIcons::icon(symbol);
        EXPECT_FALSE(icon.isNull());
        // A non-null icon can still have no image, so drawing a 16-pixel pixmap proves that the
        // file behind it actually loads.
        EXPECT_FALSE(icon.pixmap(16).isNull());
    }
    // An unknown symbol maps to an empty name, which lets callers tell it apart from a real icon.
    EXPECT_TRUE(SymbolIcons::iconName("no.such.symbol").isEmpty());
}

TEST(SidebarSection, TableOfSections)
{
    struct Row {
        SidebarSection section;
        const char* raw;
        const char* title;
        const char* symbol;
    };
    const Row rows[] = {
        {SidebarSection::overview, "overview", "Overview", "square.grid.2x2"},
        {SidebarSection::worktrees, "worktrees", "Worktrees", "arrow.triangle.branch"},
        {SidebarSection::watchedFolders, "watchedFolders", "Watched Folders", "folder"},
        {SidebarSection::developerFiles, "developerFiles", "Developer Files", "hammer"},
        {SidebarSection::recovery, "recovery", "Recovery", "archivebox"},
        {SidebarSection::history, "history", "History", "clock.arrow.circlepath"},
        {SidebarSection::integrations, "integrations", "Integrations", "puzzlepiece.extension"},
        {SidebarSection::preferences, "preferences", "Preferences", "gearshape"},
        {SidebarSection::notificationLab, "notificationLab", "Notification Lab", "bell.badge"},
    };
    const auto all = allCases<SidebarSection>();
    // The rows follow the order of allCases, so a section added without a row fails here before
    // any row is compared.
    ASSERT_EQ(all.size(), std::size(rows));
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(all[i], rows[i].section);
        EXPECT_EQ(toRaw(rows[i].section), rows[i].raw);
        EXPECT_EQ(title(rows[i].section), rows[i].title);
        EXPECT_EQ(symbolName(rows[i].section), rows[i].symbol);
        // Each raw name must parse back to its own section, so toRaw and fromRaw are inverses for
        // every section.
        EXPECT_EQ(fromRaw<SidebarSection>(rows[i].raw), rows[i].section);
    }
    const auto visible = visibleSections();
    // All sections but the notification lab are visible: eight out of nine.
    ASSERT_EQ(visible.size(), 8u);
    EXPECT_EQ(std::find(visible.begin(), visible.end(), SidebarSection::notificationLab), visible.end());
    // The visible list is a prefix of allCases in the same order, which holds only while the
    // hidden section comes last.
    EXPECT_TRUE(std::equal(visible.begin(), visible.end(), all.begin()));
}

TEST(SidebarSection, ParsingIsExact)
{
    // Parsing never trims or folds case, and it never maps an empty or unknown name to a default
    // section.
    for (const char* text : {"Overview", "OVERVIEW", " overview", "overview ", "notificationlab", "", "settings"})
        EXPECT_EQ(fromRaw<SidebarSection>(text), std::nullopt) << text;
}

TEST(DesktopServices, OnlyWebAddressesOpen)
{
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        {"https://github.com/owner/repo/pull/12", true},
        {"http://example.com", true},
        {"HTTPS://github.com/x", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/file", false},
        {"x-terminal-emulator://", false},
        {"https://", false},
        {"/home/me/notes.txt", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isWebAddress(c.url), c.opens) << c.url;
}

TEST(DesktopServices, RefusedUrlIsNotOpened)
{
    // The empty argument is the route used to show the main window, which neither call here needs.
    SystemDesktopServices services({});
    EXPECT_FALSE(services.openUrl("file:///etc/passwd"));
    // A folder that does not exist is refused before any terminal is looked for.
    EXPECT_FALSE(services.openTerminal("/no/such/folder"));
}

TEST(DesktopServices, TerminalChoice)
{
    // The fake lookup returns an empty string for any program not in this map, just as a search of
    // PATH finds nothing.
    const QMap<QString, QString> installed{{"konsole", "/usr/bin/konsole"}, {"xterm", "/usr/bin/xterm"},
                                           {"kitty", "/opt/kitty/bin/kitty"}};
    const auto find = [&](const QString& name) { return installed.value(name); };
    struct Case {
        const char* terminalVariable;
        std::optional<QString> chosen;
    };
    // An empty, blank or unresolvable $TERMINAL falls back to the fixed list, where konsole comes
    // before kitty and xterm, so konsole wins although all three are installed.
    const Case cases[] = {
        {"kitty", "/opt/kitty/bin/kitty"},
        {"", "/usr/bin/konsole"},
        {"not-installed", "/usr/bin/konsole"},
        {"  ", "/usr/bin/konsole"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemDesktopServices::terminalProgram(c.terminalVariable, find), c.chosen) << c.terminalVariable;
    // With nothing installed at all there is no program to choose, and the result is empty rather
    // than an empty path.
    EXPECT_EQ(SystemDesktopServices::terminalProgram("", [](const QString&) { return QString(); }), std::nullopt);
}

// A terminal that cannot be opened is said, with what was tried, for the window's alert.
TEST(DesktopServices, ATerminalThatCannotOpenSaysWhatWasTried)
{
    TemporaryFolder folder;
    const QString emptyBin = folder.makeFolder(QStringLiteral("bin"));
    const QByteArray path = qgetenv("PATH");
    const QByteArray terminal = qgetenv("TERMINAL");
    // PATH now holds a single empty folder, so no terminal on the fixed list can be found.
    qputenv("PATH", QFile::encodeName(emptyBin));
    struct Case {
        const char* name;
        QString folder;
        QByteArray terminalVariable;
        QString message;
    };
    // The message names the programs in the order they are searched.
    const QString tried = QStringLiteral("x-terminal-emulator, gnome-terminal, konsole, xfce4-terminal, kitty, alacritty, foot, xterm");
    const QList<Case> cases{
        {"not a folder", folder.filePath(QStringLiteral("missing")), {},
         QStringLiteral("\u201c%1\u201d is not a folder.").arg(folder.filePath(QStringLiteral("missing")))},
        {"no terminal", folder.path(), {}, QStringLiteral("No terminal program was found. Tried %1.").arg(tried)},
        {"no terminal, $TERMINAL names one", folder.path(), "my-term",
         QStringLiteral("No terminal program was found. Tried $TERMINAL (my-term), %1.").arg(tried)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.terminalVariable.isEmpty())
            qunsetenv("TERMINAL");
        else
            qputenv("TERMINAL", c.terminalVariable);
        SystemDesktopServices services({});
        QSignalSpy failed(&services, &DesktopServices::openFailed);
        EXPECT_FALSE(services.openTerminal(c.folder));
        // Each failure emits openFailed exactly once, with the alert's title as the first argument
        // and its message as the second.
        ASSERT_EQ(failed.size(), 1);
        EXPECT_EQ(failed[0][0].toString(), QStringLiteral("Could not open a terminal"));
        EXPECT_EQ(failed[0][1].toString(), c.message);
    }
    // PATH and TERMINAL are put back so that later tests see the real environment.
    qputenv("PATH", path);
    if (terminal.isNull())
        qunsetenv("TERMINAL");
    else
        qputenv("TERMINAL", terminal);
}

// Without a file manager on the bus the folder opener runs; when it fails too, the alert names both
// and what the opener said.
TEST(DesktopServices, ARevealNothingCouldShowNamesWhatWasTried)
{
    // The private bus has no file manager on it, so the reveal must go on to the folder opener.
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    TemporaryFolder folder;
    // The fake opener exits with status 3 and prints the given line, which the message is expected
    // to quote.
    const QString opener = writeFakeProgram(folder, QStringLiteral("xdg-open"), 3, "xdg-open: no method available for opening 'x'");
    SystemDesktopServices services(bus.connect(), opener, {});
    QSignalSpy failed(&services, &DesktopServices::openFailed);
    // Revealing a path shows its parent folder, so the message names "/home/me/My Projects", while
    // the title names the last part, "app".
    services.reveal({QStringLiteral("/home/me/My Projects/app")});
    // The wait is long because the failure only comes after the bus call goes unanswered and the
    // opener has finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty(); }, 20000));
    EXPECT_EQ(failed[0][0].toString(), QStringLiteral("Could not show \u201capp\u201d"));
    EXPECT_EQ(failed[0][1].toString(),
              QStringLiteral("No file manager answered (org.freedesktop.FileManager1), and the folder \u201c/home/me/My Projects\u201d "
                             "did not open: \u201c%1\u201d ended with status 3: xdg-open: no method available for opening 'x'.")
                  .arg(opener));
}

// A terminal that ends at once with an error status did not open: the alert says what it said.
TEST(DesktopServices, ATerminalThatFailsOnceStartedIsSaid)
{
    TemporaryFolder folder;
    const QByteArray terminal = qgetenv("TERMINAL");
    struct Case {
        const char* name;
        int status;
        std::optional<QString> message;
    };
    const QList<Case> cases{
        {"broken-term", 1, QStringLiteral("\u201c%1\u201d ended with status 1: cannot open display.")},
        {"good-term", 0, std::nullopt},
    };
    // Each case writes a fake terminal that exits with the given status, and $TERMINAL names it so
    // it is chosen first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString program = writeFakeProgram(folder, QString::fromLatin1(c.name), c.status, c.status ? "cannot open display" : "");
        qputenv("TERMINAL", QFile::encodeName(program));
        SystemDesktopServices services({});
        QSignalSpy failed(&services, &DesktopServices::openFailed);
        // openTerminal returns true as soon as the program starts; a failure is only known later
        // and is reported through openFailed.
        EXPECT_TRUE(services.openTerminal(folder.path()));
        // The fake program's .args file marks that it has run, and its .folder file records the
        // folder it was started in.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(program + ".args"); }, 10000));
        QFile started(program + ".folder");
        ASSERT_TRUE(started.open(QIODevice::ReadOnly));
        // The terminal starts in the canonical form of the folder, so the comparison resolves any
        // links in the temporary path too.
        EXPECT_EQ(QString::fromLocal8Bit(started.readAll()).trimmed(), QDir(folder.path()).canonicalPath());
        if (c.message) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty(); }, 10000));
            EXPECT_EQ(failed[0][0].toString(), QStringLiteral("Could not open a terminal"));
            EXPECT_EQ(failed[0][1].toString(), c.message->arg(program));
        } else {
            // A program that exits with status 0 reports nothing, and a short wait gives a late
            // failure the chance to show up.
            QTest::qWait(300);
            EXPECT_TRUE(failed.isEmpty());
        }
    }
    if (terminal.isNull())
        qunsetenv("TERMINAL");
    else
        qputenv("TERMINAL", terminal);
}

TEST(DesktopServices, CopyReplacesTheClipboard)
{
    SystemDesktopServices services({});
    QGuiApplication::clipboard()->setText("old");
    // The old text on the clipboard is replaced by the new text, not added to it.
    services.copyText("gh auth login --hostname github.com");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "gh auth login --hostname github.com");
}

TEST(DesktopServices, ShowMainWindowUsesTheGivenRoute)
{
    int shown = 0;
    // The route given to the constructor is what showMainWindow calls, once for each call.
    SystemDesktopServices services([&] { ++shown; });
    services.showMainWindow();
    EXPECT_EQ(shown, 1);
}

} // namespace
