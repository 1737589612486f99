#include "Shared/Foundation/Clock.h"
#include "Shared/Foundation/Json.h"
#include "Shared/Foundation/LinkText.h"
#include "Shared/Foundation/NumericConversion.h"
#include "Shared/Foundation/PathBytes.h"
#include "Shared/Foundation/StandardizedPath.h"
#include "Support/FileSizeLimit.h"
#include "Support/TemporaryFolder.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace {

TEST(StandardizedPath, ResolvesDotsAndDropsTrailingSeparators)
{
    const std::vector<std::pair<QString, QString>> cases{
        {"/a/b/", "/a/b"},
        {"/a/./b", "/a/b"},
        {"/a/x/../b", "/a/b"},
        {"/a//b", "/a/b"},
        {"/", "/"},
        {"/a/b/..", "/a"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(StandardizedPath::of(input), expected) << input.toStdString();
    EXPECT_TRUE(StandardizedPath::isSameOrDescendant("/a/b/c", "/a/b/"));
    EXPECT_TRUE(StandardizedPath::isSameOrDescendant("/a/b", "/a/b"));
    EXPECT_FALSE(StandardizedPath::isSameOrDescendant("/a/bc", "/a/b"));
    EXPECT_TRUE(StandardizedPath::isSameOrDescendant("/x", "/"));
    EXPECT_EQ(StandardizedPath::selfAndAncestors("/a/b/../c/"), (QStringList{"/a/c", "/a", "/"}));
    EXPECT_EQ(StandardizedPath::selfAndAncestors("/"), QStringList{"/"});
    EXPECT_EQ(StandardizedPath::selfAndAncestors("a/b"), (QStringList{"a/b", "a"}));
    EXPECT_TRUE(StandardizedPath::selfAndAncestors("").isEmpty());
}

TEST(StandardizedPath, NeverResolvesSymbolicLinks)
{
    TemporaryFolder folder;
    folder.makeFolder("real");
    QFile::link(folder.filePath("real"), folder.filePath("link"));
    EXPECT_EQ(StandardizedPath::of(folder.filePath("link/")), folder.filePath("link"));
}

// A link's text is judged by where it leads, component by component: one that climbs out of its
// folder and names it again leads within it, by the folder as given or with its links resolved
// (those of the nearest existing ancestor when the folder is gone), ".." climbing from the resolved
// one; a sibling whose name begins with the folder's is out; ".." at the root stays there.
TEST(LinkText, JudgesATextByWhereItLeadsComponentByComponent)
{
    TemporaryFolder temporary;
    const QString real = temporary.makeFolder("projects/wt");
    ASSERT_TRUE(QFile::link(temporary.filePath("projects"), temporary.filePath("alias")));
    const QString alias = temporary.filePath("alias/wt");
    const QString gone = temporary.filePath("alias/gone");
    struct Case {
        QString folder;
        QString relativePath;
        QString text;
        std::optional<QString> place;
    };
    const std::vector<Case> cases{
        {real, ".env", "config/dev.env", "config/dev.env"},
        {real, ".env", "../wt/config/dev.env", "config/dev.env"},
        {real, "a/b/.env", "../../../wt/x", "x"},
        {real, "a/.env", "../../wt/a/../b", "b"},
        {real, ".env", "../wt", "."},
        {real, ".env", "..", std::nullopt},
        {real, ".env", "../wt-other/x", std::nullopt},
        {real, ".env", "/.." + real + "/x", "x"},
        {real, ".env", real + "-other/x", std::nullopt},
        {"/wt", ".env", "../../../wt/x", "x"},
        {"/wt", ".env", "../../etc/passwd", std::nullopt},
        {alias, ".env", "../wt/x", "x"},
        {alias, ".env", "../../projects/wt/x", "x"},
        {alias, ".env", "../../alias/wt/x", "x"},
        {alias, ".env", real + "/x", "x"},
        {alias, ".env", "../../alias-other/wt/x", std::nullopt},
        {gone, ".env", "../../projects/gone/x", "x"},
        {gone, ".env", "../gone/x", "x"},
        {"", "a/.env", "../x", "x"},
        {"", ".env", "../wt/x", std::nullopt},
        {"", ".env", real + "/x", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinkText::placeWithin(c.folder, c.relativePath, c.text), c.place)
            << c.folder.toStdString() << " " << c.relativePath.toStdString() << " -> " << c.text.toStdString();

    EXPECT_TRUE(LinkText::reachesWithoutLeaving("config/x", "../config/y", "config/y"));
    EXPECT_TRUE(LinkText::reachesWithoutLeaving(".env", "./config/dev.env", "config/dev.env"));
    EXPECT_FALSE(LinkText::reachesWithoutLeaving(".env", "../wt/config/dev.env", "config/dev.env"));
    EXPECT_FALSE(LinkText::reachesWithoutLeaving(".env", real + "/config/dev.env", "config/dev.env"));
    EXPECT_EQ(LinkText::relativeText(".env", "config/dev.env"), "config/dev.env");
    EXPECT_EQ(LinkText::relativeText("config/local/.env.local", ".env.development"), "../../.env.development");
}

TEST(NumericConversion, ClampsInsteadOfOverflowing)
{
    EXPECT_EQ(NumericConversion::truncatedInt64(2.9), 2);
    EXPECT_EQ(NumericConversion::truncatedInt64(-2.9), -2);
    EXPECT_EQ(NumericConversion::truncatedInt64(1e300), std::numeric_limits<qint64>::max());
    EXPECT_EQ(NumericConversion::truncatedInt64(-1e300), std::numeric_limits<qint64>::min());
    EXPECT_EQ(NumericConversion::truncatedInt64(9223372036854775808.0), std::numeric_limits<qint64>::max());
    EXPECT_EQ(NumericConversion::truncatedInt64(std::numeric_limits<double>::infinity()), std::numeric_limits<qint64>::max());
    EXPECT_EQ(NumericConversion::truncatedInt64(std::nan("")), 0);
    EXPECT_EQ(NumericConversion::roundedInt64(2.5), 3);
    EXPECT_EQ(NumericConversion::roundedInt64(-2.5), -3);
    EXPECT_EQ(NumericConversion::truncatedInt32(5e9), std::numeric_limits<qint32>::max());
}

TEST(Json, DatesAreUtcWithWholeSecondsAndZ)
{
    const QDateTime date(QDate(2026, 12, 14), QTime(17, 46, 53, 900), QTimeZone::utc());
    EXPECT_EQ(Json::dateString(date), "2026-12-14T17:46:53Z");
    EXPECT_EQ(Json::dateString(date.toTimeZone(QTimeZone(3600))), "2026-12-14T17:46:53Z");

    EXPECT_EQ(Json::parseDate("2026-12-14T17:46:53Z"), QDateTime(QDate(2026, 12, 14), QTime(17, 46, 53), QTimeZone::utc()));
    EXPECT_EQ(Json::parseDate("2026-12-14T18:46:53+01:00"), QDateTime(QDate(2026, 12, 14), QTime(17, 46, 53), QTimeZone::utc()));
    for (const char* bad : {"2026-12-14", "2026-12-14T17:46:53", "2026-13-14T17:46:53Z", "yesterday", "2026-12-14T17:46:53.5Z"})
        EXPECT_FALSE(Json::parseDate(bad).has_value()) << bad;
}

TEST(Json, UuidsAreUpperCase)
{
    const QUuid uuid = QUuid::fromString(QStringLiteral("{6f1c2d3e-4a5b-4c6d-8e7f-0123456789ab}"));
    EXPECT_EQ(Json::uuidString(uuid), "6F1C2D3E-4A5B-4C6D-8E7F-0123456789AB");
    EXPECT_EQ(Json::parseUuid("6F1C2D3E-4A5B-4C6D-8E7F-0123456789AB"), uuid);
    EXPECT_FALSE(Json::parseUuid("not-a-uuid").has_value());
}

TEST(Json, SixtyFourBitIntegersSurviveARoundTrip)
{
    const qint64 big = 9'007'199'254'740'993; // 2^53 + 1: not a double
    QJsonObject object{{"bytes", QJsonValue(big)}, {"max", QJsonValue(std::numeric_limits<qint64>::max())}};
    const QByteArray text = Json::encode(object);
    EXPECT_TRUE(text.contains("9007199254740993")) << text.constData();

    Json::ObjectReader reader(QJsonDocument::fromJson(text).object());
    EXPECT_EQ(reader.int64("bytes"), big);
    EXPECT_EQ(reader.int64("max"), std::numeric_limits<qint64>::max());
    EXPECT_TRUE(reader.ok()) << reader.error().toStdString();
}

TEST(Json, ReaderIsStrictAboutKeysAndTypes)
{
    const auto object = QJsonDocument::fromJson(R"({"name": "x", "count": 1.5, "flag": 1, "when": "2026-01-01T00:00:00Z",
        "nothing": null, "list": ["a", "b"]})").object();

    struct Case { std::function<void(Json::ObjectReader&)> read; bool ok; };
    const std::vector<Case> cases{
        {[](auto& r) { EXPECT_EQ(r.string("name"), "x"); }, true},
        {[](auto& r) { r.string("missing"); }, false},
        {[](auto& r) { r.int64("count"); }, false},
        {[](auto& r) { EXPECT_EQ(r.number("count"), 1.5); }, true},
        {[](auto& r) { r.boolean("flag"); }, false},
        {[](auto& r) { r.int64("name"); }, false},
        {[](auto& r) { EXPECT_TRUE(r.date("when").isValid()); }, true},
        {[](auto& r) { r.date("name"); }, false},
        {[](auto& r) { EXPECT_FALSE(r.optionalString("nothing").has_value()); }, true},
        {[](auto& r) { EXPECT_FALSE(r.optionalInt64("missing").has_value()); }, true},
        {[](auto& r) { r.optionalInt64("name"); }, false},
        {[](auto& r) { EXPECT_EQ(r.stringArray("list"), QStringList({"a", "b"})); }, true},
        {[](auto& r) {
             r.template enumeration<int>("name", [](const QString& raw) -> std::optional<int> {
                 return raw == "y" ? std::optional(1) : std::nullopt;
             });
         }, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Json::ObjectReader reader(object, "doc");
        cases[i].read(reader);
        EXPECT_EQ(reader.ok(), cases[i].ok) << "case " << i << ": " << reader.error().toStdString();
    }
}

TEST(Json, FirstFailureIsKept)
{
    Json::ObjectReader reader(QJsonObject{{"a", 1}}, "doc");
    reader.string("a");
    reader.string("b");
    EXPECT_EQ(reader.error(), "doc.a: not a string");
}

TEST(Json, AtomicWriteReplacesWholeFileOrReportsFailure)
{
    TemporaryFolder folder;
    const QString path = folder.write("doc.json", "old");
    ASSERT_TRUE(Json::writeAtomically(path, "new contents").has_value());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "new contents");

    const auto failed = Json::writeAtomically(folder.filePath("missing-folder/doc.json"), "x");
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(failed.error().description().contains("missing-folder"));
}

TEST(Json, AtomicWriteCutShortByAFullDiskKeepsTheOldFile)
{
    TemporaryFolder folder;
    const QString path = folder.write("doc.json", "old");
    {
        FileSizeLimit limit(16); // the volume fills up after 16 bytes
        ASSERT_FALSE(Json::writeAtomically(path, QByteArray(4096, 'x')).has_value());
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "old");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"doc.json"});
}

TEST(Clock, ManualClockWakesSleepersWhenAdvancedAndOnStop)
{
    using namespace std::chrono_literals;
    ManualClock clock;
    const QDateTime start = clock.now();

    bool slept = false;
    std::jthread sleeper([&](std::stop_token) { slept = clock.sleep(300s, {}); });
    while (clock.sleeperCount() == 0)
        std::this_thread::yield();
    clock.advance(299s);
    EXPECT_EQ(clock.sleeperCount(), 1);
    clock.advance(1s);
    sleeper.join();
    EXPECT_TRUE(slept);
    EXPECT_EQ(start.secsTo(clock.now()), 300);

    std::stop_source stop;
    bool finished = true;
    std::jthread cancelled([&](std::stop_token) { finished = clock.sleep(1h, stop.get_token()); });
    while (clock.sleeperCount() == 0)
        std::this_thread::yield();
    stop.request_stop();
    cancelled.join();
    EXPECT_FALSE(finished);
}

TEST(Clock, SystemClockSleepEndsEarlyOnStop)
{
    using namespace std::chrono_literals;
    SystemClock clock;
    EXPECT_TRUE(clock.sleep(10ms, {}));
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(clock.sleep(10s, stop.get_token()));
}

} // namespace

namespace {

TEST(PathBytes, CarriesEveryByteOfANameThroughTextAndJson)
{
    const QByteArray cases[] = {
        "plain/ascii.txt",
        "caf\xc3\xa9.txt",           // valid UTF-8
        "caf\xe9.txt",               // Latin-1
        "\xff\xfe/\x80",             // no valid sequence at all
        "\xe2\x82",                  // a sequence cut short at the end
        "\xc0\xaf",                  // an overlong "/"
        "\xed\xa0\x80",              // a surrogate written as UTF-8
        "\xf0\x90\x82\x80 plane 1",  // U+10080: its UTF-16 low half lies in the escape range
        "mixed \xe9\xc3\xa9\xe9",
        "",
    };
    for (const QByteArray& bytes : cases) {
        const QString text = PathBytes::decode(bytes);
        EXPECT_EQ(PathBytes::encode(text), bytes) << bytes.toHex().toStdString();
        const QByteArray json = QJsonDocument(QJsonObject{{"p", text}}).toJson();
        EXPECT_EQ(PathBytes::encode(QJsonDocument::fromJson(json).object().value("p").toString()), bytes)
            << bytes.toHex().toStdString();
    }
    // Valid text decodes as usual; an invalid byte never becomes a character another name could have.
    EXPECT_EQ(PathBytes::decode("caf\xc3\xa9"), QString::fromUtf8("caf\xc3\xa9"));
    EXPECT_NE(PathBytes::decode("caf\xe9"), PathBytes::decode("caf\xef\xbf\xbd"));
    EXPECT_EQ(PathBytes::encode(QString::fromUtf8("caf\xc3\xa9")), QByteArray("caf\xc3\xa9"));
}

TEST(PathBytes, QtNamesExactlyOnlyTextThatIsValidUtf8)
{
    EXPECT_TRUE(PathBytes::namedExactlyByQt(PathBytes::decode("/home/u/caf\xc3\xa9-wt")));
    EXPECT_TRUE(PathBytes::namedExactlyByQt(PathBytes::decode("/home/u/caf\xef\xbf\xbd-wt")));
    EXPECT_TRUE(PathBytes::namedExactlyByQt(PathBytes::decode("\xf0\x90\x82\x80")));
    EXPECT_TRUE(PathBytes::namedExactlyByQt(QString()));
    EXPECT_FALSE(PathBytes::namedExactlyByQt(PathBytes::decode("/home/u/caf\xe9-wt")));
    EXPECT_FALSE(PathBytes::namedExactlyByQt(PathBytes::decode("\xff")));
}

} // namespace
