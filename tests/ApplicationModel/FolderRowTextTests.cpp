/*
 * Checks the display strings for watched-folder rows and developer-file rows: size and change text
 * from the last and previous sizes, relative scan time, the six largest children, and the rebuild
 * and accessibility lines. Each test pins the default locale to US English so number and unit
 * formatting are fixed. Each test also measures times against one fixed moment, so relative times
 * do not depend on the real clock.
 */
#include "ApplicationModel/Lists/DeveloperFileRowText.h"
#include "ApplicationModel/Lists/WatchedFolderRowText.h"
#include "Shared/Formatting/ByteFormatting.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <optional>

namespace {

class FolderRowTexts : public ::testing::Test {
protected:
    // The expected strings depend on locale formatting, so SetUp fixes it and TearDown restores
    // the system locale for the tests that follow.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // A fixed UTC reference passed as the current time, so five minutes before it always reads as
    // '5 min. ago'.
    const QDateTime now{QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc()};
};

TEST_F(FolderRowTexts, WatchedFolderSizeAndChange)
{
    struct Case {
        const char* name;
        std::optional<qint64> last;
        std::optional<qint64> previous;
        QString size;
        QString change;
    };
    // Change text appears only when both sizes exist and differ: 12 GB over 10 GB gives '+2 GB', 1
    // GB over 3 GB gives '-2 GB', and equal sizes give nothing. Without a last size the row reads
    // 'Not scanned' even when an earlier size is kept, and -5 bytes is shown as '~0 bytes'.
    const Case cases[] = {
        {"never sized", std::nullopt, std::nullopt, "Not scanned", ""},
        {"one size", 10'000'000'000, std::nullopt, "~10 GB", ""},
        {"only the earlier size", std::nullopt, 10'000'000'000, "Not scanned", ""},
        {"grew", 12'000'000'000, 10'000'000'000, "~12 GB", "+2 GB"},
        {"shrank", 1'000'000'000, 3'000'000'000, "~1 GB", "-2 GB"},
        {"unchanged", 10'000'000'000, 10'000'000'000, "~10 GB", ""},
        {"negative", -5, std::nullopt, "~0 bytes", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatchedFolder folder;
        folder.lastKnownSizeBytes = c.last;
        folder.previousSizeBytes = c.previous;
        EXPECT_EQ(WatchedFolderRowText::size(folder), c.size);
        EXPECT_EQ(WatchedFolderRowText::change(folder), c.change);
    }
}

TEST_F(FolderRowTexts, WatchedFolderScanTimeAndLargestItems)
{
    WatchedFolder folder;
    EXPECT_EQ(WatchedFolderRowText::scanned(folder, now), "Scanned Never");
    folder.lastScanAt = now.addSecs(-5 * 60);
    EXPECT_EQ(WatchedFolderRowText::scanned(folder, now), "Scanned 5 min. ago");

    EXPECT_TRUE(WatchedFolderRowText::largestItems(std::nullopt).isEmpty());
    DirectoryScanResult result;
    // Children are pushed largest first, from 12 MB down to 1 MB. Only six are kept, so the list
    // runs from item-12 to item-7, each named by the last part of its path.
    for (int i = 12; i >= 1; --i)
        result.largestChildren.push_back({QStringLiteral("/w/item-%1").arg(i), i * 1'000'000, true});
    const QVariantList items = WatchedFolderRowText::largestItems(result);
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items.front().toMap().value("name"), "item-12");
    EXPECT_EQ(items.front().toMap().value("bytesText"), "~12 MB");
    EXPECT_EQ(items.back().toMap().value("name"), "item-7");
}

TEST_F(FolderRowTexts, DeveloperFileLines)
{
    CleanupCandidate candidate;
    candidate.path = "/src/web/node_modules";
    candidate.title = "node_modules";
    candidate.sizeBytes = 3'000'000'000;
    EXPECT_EQ(DeveloperFileRowText::folder(candidate), "/src/web");
    // With no rebuild command the line is empty. Once a command is set, a missing modification
    // time reads as 'Never'.
    EXPECT_EQ(DeveloperFileRowText::rebuiltBy(candidate, now), "");
    candidate.rebuiltBy = "npm install";
    EXPECT_EQ(DeveloperFileRowText::rebuiltBy(candidate, now), QString::fromUtf8("Rebuilt by npm install · last changed Never"));
    candidate.modifiedAt = now.addSecs(-2 * 3600);
    EXPECT_EQ(DeveloperFileRowText::rebuiltBy(candidate, now), QString::fromUtf8("Rebuilt by npm install · last changed 2 hr. ago"));
    // The label joins title, parent folder and size, and the size has no '~' prefix, unlike the
    // folder size text.
    EXPECT_EQ(DeveloperFileRowText::accessibilityLabel(candidate), "node_modules, /src/web, 3 GB");
}

} // namespace
