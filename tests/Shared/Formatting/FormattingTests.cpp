#include "Shared/Formatting/ByteFormatting.h"
#include "Shared/Formatting/DateFormatting.h"
#include "Shared/Logging/Log.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

namespace {

class FormattingTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(FormattingTest, ByteTextsUseDecimalUnits)
{
    const std::vector<std::pair<qint64, QString>> cases{
        {0, "0 bytes"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"},
        {1'500'000, "1.5 MB"},
        {2'000'000, "2 MB"},
        {1'610'612'736, "1.61 GB"},
        {42'949'672'960, "42.95 GB"},
        {3'000'000'000'000, "3 TB"},
        {std::numeric_limits<qint64>::max(), "9.22 EB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(ByteFormatting::string(bytes), text) << bytes;
}

TEST_F(FormattingTest, NegativeCountsReadAsZeroAndSignsMarkChanges)
{
    EXPECT_EQ(ByteFormatting::string(-5), ByteFormatting::string(0));
    EXPECT_EQ(ByteFormatting::estimatedString(-5), "~" + ByteFormatting::string(0));
    EXPECT_EQ(ByteFormatting::estimatedString(1'500'000), "~1.5 MB");
    EXPECT_EQ(ByteFormatting::signedString(0), ByteFormatting::string(0));
    EXPECT_EQ(ByteFormatting::signedString(1500), "+" + ByteFormatting::string(1500));
    EXPECT_EQ(ByteFormatting::signedString(-1500), "-" + ByteFormatting::string(1500));
    EXPECT_EQ(ByteFormatting::signedString(std::numeric_limits<qint64>::min()),
              "-" + ByteFormatting::string(std::numeric_limits<qint64>::max()));
}

TEST_F(FormattingTest, PercentagesAreClampedWithAtMostOneFractionDigit)
{
    EXPECT_EQ(ByteFormatting::percentString(1.7), "100%");
    EXPECT_EQ(ByteFormatting::percentString(-0.2), "0%");
    EXPECT_EQ(ByteFormatting::percentString(0.5), "50%");
    EXPECT_EQ(ByteFormatting::percentString(0.1234), "12.3%");
    EXPECT_EQ(ByteFormatting::percentString(0.25), "25%");
    EXPECT_EQ(ByteFormatting::percentString(std::nan("")), "0%");
}

TEST_F(FormattingTest, TextsFollowTheCurrentLocale)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(ByteFormatting::string(1'500'000), "1,5 MB");
    EXPECT_EQ(ByteFormatting::percentString(0.1234), QLocale().toString(12.3, 'f', 1) + QLocale().percent());
    EXPECT_EQ(QLocale().toString(12.3, 'f', 1), "12,3");
    EXPECT_EQ(ByteFormatting::string(1234), "1 KB");
}

TEST(Bytes, GibibytesRoundsAndClamps)
{
    EXPECT_EQ(Bytes::gibibytes(1.5), 1'610'612'736);
    EXPECT_EQ(Bytes::gibibytes(40), 42'949'672'960);
    EXPECT_EQ(Bytes::gibibytes(0), 0);
    EXPECT_EQ(Bytes::gibibytes(1e30), std::numeric_limits<qint64>::max());
    EXPECT_EQ(Bytes::gibibytes(-1e30), std::numeric_limits<qint64>::min());
    EXPECT_EQ(Bytes::gibibytes(std::nan("")), 0);
}

TEST_F(FormattingTest, DatesReadNeverWhenAbsent)
{
    EXPECT_EQ(DateFormatting::absolute(std::nullopt), "Never");
    EXPECT_EQ(DateFormatting::relative(std::nullopt), "Never");
}

TEST_F(FormattingTest, RelativeDatesUseAbbreviatedUnitsInBothDirections)
{
    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), QTimeZone::utc());
    EXPECT_EQ(DateFormatting::relative(now.addSecs(-5 * 60), now), "5 min. ago");
    EXPECT_EQ(DateFormatting::relative(now.addSecs(2 * 3600), now), "in 2 hr.");
    EXPECT_EQ(DateFormatting::relative(now.addDays(-1), now), "1 day ago");
    EXPECT_EQ(DateFormatting::relative(now.addDays(-3), now), "3 days ago");
    EXPECT_EQ(DateFormatting::relative(now.addSecs(-10), now), "10 sec. ago");
}

TEST_F(FormattingTest, AbsoluteDatesFollowTheLocalesOwnOrder)
{
    const QByteArray oldZone = qgetenv("TZ");
    qputenv("TZ", "UTC");
    tzset();
    const QDateTime date(QDate(2026, 5, 1), QTime(14, 0), QTimeZone::utc());
    struct Case {
        QLocale locale;
        const char* dateText;
        const char* timeText;
    };
    const Case cases[]{
        {QLocale(QLocale::English, QLocale::UnitedStates), "5/1/26", "2:00"},
        {QLocale(QLocale::German, QLocale::Germany), "01.05.26", "14:00"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "01/05/2026", "14:00"},
        {QLocale(QLocale::Japanese, QLocale::Japan), "2026/05/01", "14:00"},
    };
    for (const Case& test : cases) {
        QLocale::setDefault(test.locale);
        const QString text = DateFormatting::absolute(date);
        EXPECT_TRUE(text.startsWith(test.dateText)) << text.toStdString();
        EXPECT_TRUE(text.contains(test.timeText)) << text.toStdString();
        EXPECT_FALSE(text.contains(" at ")) << text.toStdString();
    }
    if (oldZone.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldZone);
    tzset();
}

TEST(Log, CategoriesLiveUnderTheApplicationSubsystem)
{
    EXPECT_STREQ(Log::app().categoryName(), "com.tallowmere.app.app");
    EXPECT_STREQ(Log::events().categoryName(), "com.tallowmere.app.fsevents");
    EXPECT_STREQ(Log::persistence().categoryName(), "com.tallowmere.app.persistence");
}

} // namespace
