/*
 * Checks the launch-at-login service against a real autostart folder inside a temporary folder.
 * Before each test the fixture points XDG_CONFIG_HOME and HOME into that folder, and afterwards it
 * puts them back, so the entries the tests write and remove land under `folder`. The tests cover
 * how a command line becomes the entry's Exec value, that enabling writes the whole entry and
 * disabling removes it, and which desktop keys turn an entry off. They also cover where the
 * autostart folder is when the config home is unusable, and that failures come back as errors with
 * no success log line. The in-memory service is checked for sharing its flag between copies.
 */
#include "Services/Permissions/InMemoryLaunchAtLoginService.h"
#include "Services/Permissions/LaunchAtLoginService.h"
#include "Support/LogCapture.h"
#include "Support/TemporaryFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class LaunchAtLoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both variables are saved before being redirected so TearDown can restore them for the
        // tests that follow.
        savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        savedHome = qgetenv("HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath("config")));
        qputenv("HOME", QFile::encodeName(folder.filePath("home")));
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", savedConfigHome);
        qputenv("HOME", savedHome);
    }

    // Built from the temporary folder rather than asked of the service, so comparing the two
    // checks the service's own path.
    QString entryPath() const { return folder.filePath("config/autostart/tallowmere.desktop"); }
    QByteArray entry() const
    {
        QFile file(entryPath());
        // An entry that cannot be opened reads as empty, so a missing file fails the content
        // comparison instead of stopping the test.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TemporaryFolder folder;
    QByteArray savedConfigHome;
    QByteArray savedHome;
    // The program path holds a space, so its Exec value must be quoted, as the expected entry
    // shows.
    LaunchAtLoginService service{QStringLiteral("/opt/Tallowmere Apps/tallowmere")};
};

// Each case pairs a command line with its expected Exec value. A plain path passes unchanged. A
// space, quote, dollar, backquote, backslash, apostrophe, tilde, semicolon, newline, tab or empty
// argument makes the argument quoted. Inside the quotes, a double quote, dollar or backquote is
// preceded by two backslashes, a backslash becomes four, and a newline or tab becomes a backslash
// and a letter. A percent sign is doubled and alone does not force quotes, so "/opt/100%/t" gives
// /opt/100%%/t. Arguments are joined by single spaces.
TEST(LaunchAtLoginExec, QuotesAndEscapesAsDesktopEntriesRequire)
{
    const std::vector<std::pair<QStringList, QString>> cases{
        {{"/usr/bin/tallowmere"}, "/usr/bin/tallowmere"},
        {{"/opt/My Apps/tallowmere"}, "\"/opt/My Apps/tallowmere\""},
        {{"/opt/a\"b"}, "\"/opt/a\\\\\"b\""},
        {{"/opt/$HOME/t"}, "\"/opt/\\\\$HOME/t\""},
        {{"/opt/`id`/t"}, "\"/opt/\\\\`id\\\\`/t\""},
        {{"/opt/back\\slash"}, "\"/opt/back\\\\\\\\slash\""},
        {{"/opt/it's"}, "\"/opt/it's\""},
        {{"/opt/100%/t"}, "/opt/100%%/t"},
        {{"/opt/50% off/t"}, "\"/opt/50%% off/t\""},
        {{"/opt/new\nline"}, "\"/opt/new\\nline\""},
        {{"/opt/tab\there"}, "\"/opt/tab\\there\""},
        {{"/opt/~user;rm"}, "\"/opt/~user;rm\""},
        {{"/usr/bin/t", "--flag", ""}, "/usr/bin/t --flag \"\""},
    };
    // On failure the case's arguments are printed joined by '|' to show which case differs.
    for (const auto& [commandLine, expected] : cases)
        EXPECT_EQ(LaunchAtLoginService::execValue(commandLine), expected) << commandLine.join('|').toStdString();
}

TEST_F(LaunchAtLoginTest, EnablingWritesTheEntryAndDisablingRemovesIt)
{
    // The autostart folder starts empty, so nothing is enabled yet.
    EXPECT_FALSE(service.isEnabled());
    {
        // Capturing the category only inside this block limits the check to messages logged by
        // this one call.
        LogCapture log(QStringLiteral("com.tallowmere.app.app"));
        ASSERT_TRUE(service.setEnabled(true));
        EXPECT_TRUE(log.messages().contains("Launch at login set to true"));
    }
    EXPECT_TRUE(service.isEnabled());
    EXPECT_EQ(service.entryPath(), entryPath());
    // The entry is exactly these five lines in this order, with the quoted program path as the
    // Exec value.
    EXPECT_EQ(entry(), "[Desktop Entry]\nType=Application\nName=Tallowmere\nExec=\"/opt/Tallowmere Apps/tallowmere\"\nTerminal=false\n");
    // Written through a temporary file that replaced the entry; nothing else is left there.
    EXPECT_EQ(QDir(folder.filePath("config/autostart")).entryList(QDir::Files | QDir::Hidden), QStringList{"tallowmere.desktop"});

    // Enabling again rewrites the entry whole.
    ASSERT_TRUE(service.setEnabled(true));
    EXPECT_TRUE(service.isEnabled());

    {
        LogCapture log(QStringLiteral("com.tallowmere.app.app"));
        ASSERT_TRUE(service.setEnabled(false));
        EXPECT_TRUE(log.messages().contains("Launch at login set to false"));
    }
    EXPECT_FALSE(service.isEnabled());
    // Disabling deletes the file rather than marking it as off.
    EXPECT_FALSE(QFile::exists(entryPath()));
    EXPECT_TRUE(service.setEnabled(false)) << "disabling what is not enabled succeeds";
}

TEST_F(LaunchAtLoginTest, EntryTurnedOffByTheDesktopIsNotEnabledUntilEnabledAgain)
{
    // Each key that turns an entry off is tried on an entry written by hand. Enabling again
    // replaces the whole file, so the key is gone and the entry counts as enabled.
    for (const QByteArray& off : {QByteArray("Hidden=true"), QByteArray("X-GNOME-Autostart-enabled=false")}) {
        folder.write("config/autostart/tallowmere.desktop", "[Desktop Entry]\nType=Application\nExec=/x\n" + off + "\n");
        EXPECT_FALSE(service.isEnabled()) << off.constData();
        ASSERT_TRUE(service.setEnabled(true));
        EXPECT_TRUE(service.isEnabled());
    }
    // The keys of other groups do not count.
    folder.write("config/autostart/tallowmere.desktop", "[Desktop Entry]\nExec=/x\n[Desktop Action a]\nHidden=true\n");
    EXPECT_TRUE(service.isEnabled());
}

TEST_F(LaunchAtLoginTest, WithoutAnAbsoluteConfigHomeUsesTheHomeConfigFolder)
{
    // An empty and a relative config home both lead to HOME/.config/autostart. Disabling at the
    // end of each pass leaves no entry for the next pass.
    for (const QByteArray& configHome : {QByteArray(), QByteArray("relative/config")}) {
        qputenv("XDG_CONFIG_HOME", configHome);
        EXPECT_EQ(LaunchAtLoginService::autostartFolder(), folder.filePath("home/.config/autostart"));
        ASSERT_TRUE(service.setEnabled(true));
        EXPECT_TRUE(QFile::exists(folder.filePath("home/.config/autostart/tallowmere.desktop")));
        ASSERT_TRUE(service.setEnabled(false));
    }
}

TEST_F(LaunchAtLoginTest, FailuresReachTheCallerWithoutALogLine)
{
    // A plain file where the autostart folder belongs makes creating the folder fail.
    folder.write("config/autostart", "a file where the folder should be");
    LogCapture log(QStringLiteral("com.tallowmere.app.app"));
    const auto enabled = service.setEnabled(true);
    ASSERT_FALSE(enabled);
    // The error carries a platform error in the login-item domain, which is read only after
    // checking it is not null.
    ASSERT_NE(enabled.error().platformError(), nullptr);
    EXPECT_EQ(enabled.error().platformError()->domain, PlatformError::Domain::LoginItem);
    EXPECT_FALSE(service.isEnabled());

    // With the blocking file gone, a folder with content at the entry's own path makes removing
    // the entry fail.
    QFile::remove(folder.filePath("config/autostart"));
    folder.write("config/autostart/tallowmere.desktop/blocker", "a folder where the entry should be");
    const auto disabled = service.setEnabled(false);
    ASSERT_FALSE(disabled);
    EXPECT_EQ(disabled.error().platformError()->domain, PlatformError::Domain::LoginItem);

    // A program path containing '=' is refused when enabling. The blocking folder is removed
    // first, so only the path can cause this failure, and no entry is left behind.
    LaunchAtLoginService unnameable(QStringLiteral("/opt/a=b/tallowmere"));
    QDir(folder.filePath("config/autostart/tallowmere.desktop")).removeRecursively();
    EXPECT_FALSE(unnameable.setEnabled(true));
    EXPECT_FALSE(QFile::exists(entryPath()));

    // None of the three failures logged the line that a successful change writes.
    for (const auto& line : log.messages())
        EXPECT_FALSE(line.contains("Launch at login set to")) << line.toStdString();
}

TEST(InMemoryLaunchAtLogin, CopiesShareTheFlag)
{
    // A copy taken before enabling still sees the change made through the original, so copies
    // share one flag rather than each holding their own.
    InMemoryLaunchAtLoginService service;
    const InMemoryLaunchAtLoginService copy = service;
    EXPECT_FALSE(copy.isEnabled());
    ASSERT_TRUE(service.setEnabled(true));
    EXPECT_TRUE(copy.isEnabled());
    EXPECT_TRUE(copy.box()->value);
}

} // namespace
