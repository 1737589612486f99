#include "Services/Git/Inspection/FileSystemActivityDetector.h"
#include "Support/GitWorktreeFixture.h"

#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
using Seconds = ActivityDetecting::Seconds;

const QDateTime Base(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());

// Sets the modification date of the item itself.
void setModified(const QString& path, const QDateTime& when)
{
    const timespec times[2]{{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0)
        << path.toStdString();
}

class ActivityDetection : public ::testing::Test {
protected:
    GitWorktreeFixture fixture;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Base);
    FileSystemActivityDetector detector{clock};

    void setAll(const QString& worktree, const QDateTime& when)
    {
        for (const char* probe : {"", "/.git", "/.git/index", "/.git/HEAD"})
            if (QFile::exists(worktree + probe))
                setModified(worktree + probe, when);
    }
};

TEST(ActivityReason, TextByAge)
{
    const std::pair<double, const char*> cases[]{
        {30, "Files changed about 1 minute ago."},   {119, "Files changed about 1 minute ago."},
        {120, "Files changed about 2 minutes ago."}, {899, "Files changed about 14 minutes ago."},
        {-300, "Files changed about 1 minute ago."},
    };
    for (const auto& [age, reason] : cases)
        EXPECT_EQ(FileSystemActivityDetector::reasonForAge(Seconds(age)), reason) << age;
}

TEST_F(ActivityDetection, MainWorktreeByItsIndexAndHead)
{
    const QString repo = fixture.repository;
    setAll(repo, Base.addSecs(-3600));
    EXPECT_EQ(detector.activity(repo, 900s), (ActivitySignal{false, Base.addSecs(-3600), std::nullopt}));

    // Staging rewrites the index; switching branches rewrites HEAD. Each probe counts alone.
    for (const char* probe : {"/.git/index", "/.git/HEAD", "/.git", ""}) {
        setAll(repo, Base.addSecs(-3600));
        setModified(repo + probe, Base.addSecs(-120));
        EXPECT_EQ(detector.activity(repo, 900s),
                  (ActivitySignal{true, Base.addSecs(-120), QStringLiteral("Files changed about 2 minutes ago.")}))
            << probe;
    }
}

TEST_F(ActivityDetection, TheWindowIsExclusive)
{
    const QString repo = fixture.repository;
    setAll(repo, Base.addSecs(-900));
    EXPECT_FALSE(detector.activity(repo, 900s).isActive);
    clock->set(Base.addMSecs(-1));
    EXPECT_EQ(detector.activity(repo, 900s).reason, "Files changed about 14 minutes ago.");
    // A date in the future is younger than any window.
    clock->set(Base.addSecs(-7200));
    EXPECT_EQ(detector.activity(repo, 900s), (ActivitySignal{true, Base.addSecs(-900), "Files changed about 1 minute ago."}));
}

TEST_F(ActivityDetection, LinkedWorktreeCountsItsFolderAndGitFileOnly)
{
    const QString linked = fixture.addWorktree("linked");
    ASSERT_TRUE(QFileInfo(linked + "/.git").isFile());
    setAll(linked, Base.addSecs(-3600));
    // The shared Git directory's files change with every worktree's work; they are not probed.
    setAll(fixture.repository, Base);
    EXPECT_FALSE(detector.activity(linked, 900s).isActive);

    setModified(linked + "/.git", Base.addSecs(-60));
    EXPECT_EQ(detector.activity(linked, 900s),
              (ActivitySignal{true, Base.addSecs(-60), QStringLiteral("Files changed about 1 minute ago.")}));
}

TEST_F(ActivityDetection, DeepEditsAndMissingFolders)
{
    const QString repo = fixture.repository;
    fixture.sandbox.commitFile(repo, "src/deep/file.txt", "one\n");
    setAll(repo, Base.addSecs(-3600));
    clock->set(QDateTime::currentDateTimeUtc());
    // Rewriting a file deep in the tree touches neither the folder's entries nor the probes.
    fixture.sandbox.writeFile(repo, "src/deep/file.txt", "two\n");
    EXPECT_FALSE(detector.activity(repo, 900s).isActive);

    EXPECT_EQ(detector.activity(fixture.sandbox.filePath("gone"), 900s), ActivitySignal{});
}

} // namespace
