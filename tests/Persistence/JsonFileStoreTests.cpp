/*
 * Tests JsonFileStore, which keeps one document in a JSON file inside a folder and serves a
 * fallback when the file is missing or unreadable. Each test drives the store with a small Note
 * document, its coding pair, a manual clock and a shared UnreadableStoreFiles registry, then
 * inspects the bytes on disk, the log and the registry. Loading never changes the file, and an
 * unreadable file is renamed aside with the clock's time before the first write replaces it. A
 * failed encode or write leaves the old file in place, and concurrent mutations lose no change.
 * The last tests check ApplicationSupport's folder paths.
 */
#include "Shared/Foundation/ApplicationSupport.h"
#include "Persistence/JsonFileStore.h"
#include "Support/FileSizeLimit.h"
#include "Support/LogCapture.h"
#include "Support/TemporaryFolder.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <thread>

namespace {

// A small document with the features stored records use: a required text, an optional text, a
// date, an enumeration and a count.
enum class Colour { red, green };

// Maps the two raw strings to Colour and anything else to nullopt, which the reader's enumeration
// call turns into a decode failure, as the unknown raw value case shows.
std::optional<Colour> colourFromRaw(const QString& raw)
{
    if (raw == "red")
        return Colour::red;
    if (raw == "green")
        return Colour::green;
    return std::nullopt;
}

// Defaulted equality compares every field, so a loaded note can be checked against the expected
// one in a single assertion.
struct Note {
    QString title;
    std::optional<QString> detail;
    QDateTime at;
    Colour colour = Colour::red;
    qint64 count = 0;
    bool operator==(const Note&) const = default;
};

// The encoder writes detail only when present. The decoder reads every field through one
// ObjectReader and checks ok() once at the end, so a missing key, wrong type, unknown colour,
// fractional count or bad date each yields the reader's error.
JsonDocumentCoding<Note> noteCoding()
{
    return {
        [](const Note& note) {
            QJsonObject object{{"title", note.title}, {"at", Json::dateString(note.at)},
                               {"colour", note.colour == Colour::red ? "red" : "green"}, {"count", QJsonValue(note.count)}};
            if (note.detail)
                object.insert("detail", *note.detail);
            return QJsonValue(object);
        },
        [](const QJsonValue& document) -> std::expected<Note, QString> {
            Json::ObjectReader reader(document.toObject());
            Note note{reader.string("title"), reader.optionalString("detail"), reader.date("at"),
                      reader.enumeration<Colour>("colour", colourFromRaw), reader.int64("count")};
            if (!reader.ok())
                return std::unexpected(reader.error());
            return note;
        },
    };
}

// Note dates start here. The clock starts 3661 seconds later, that is one hour, one minute and one
// second, and that time is stamped into set-aside file names.
const QDateTime noteStart(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
// What load returns whenever no usable file exists.
const Note fallback{"default", std::nullopt, noteStart, Colour::red, 0};

// Each test gets a fresh temporary folder, so every store made here shares one file path and a
// second store reads what the first wrote.
class JsonFileStoreTest : public ::testing::Test {
protected:
    // The store's folder does not exist until something is written.
    QString directory() const { return m_folder.filePath("data/Tallowmere"); }
    QString filePath() const { return directory() + "/notes.json"; }

    // Each call builds a new store on the same directory, clock and registry. Tests use a fresh
    // store to see what a restart would read from disk rather than what is held in memory.
    std::unique_ptr<JsonFileStore<Note>> makeStore() const
    {
        return std::make_unique<JsonFileStore<Note>>("notes.json", fallback, noteCoding(),
                                                     JsonFileStoreOptions{directory(), m_clock, m_unreadableFiles});
    }
    QString writeFile(const QByteArray& contents) const { return m_folder.write("data/Tallowmere/notes.json", contents); }
    // Returns an empty array when the file cannot be opened, so here a missing file reads the same
    // as an empty one.
    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Lists hidden entries and folders too, so any leftover temporary or set-aside file would show
    // up.
    QStringList filesInDirectory() const { return QDir(directory()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden); }

    TemporaryFolder m_folder;
    // Shared with the store so a test can advance the time used in set-aside names.
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>(noteStart.addSecs(3661));
    // Shared with each store so a test can see which files were found unreadable, why, and where
    // they were moved.
    std::shared_ptr<UnreadableStoreFiles> m_unreadableFiles = std::make_shared<UnreadableStoreFiles>();
};

// A missing file is not an error: load returns the fallback and creates neither the store's folder
// nor its parents.
TEST_F(JsonFileStoreTest, MissingFileGivesTheDefaultAndCreatesNothing)
{
    auto store = makeStore();
    EXPECT_EQ(store->filePath(), filePath());
    EXPECT_EQ(store->load(), fallback);
    EXPECT_FALSE(QFileInfo::exists(m_folder.filePath("data")));
}

// mutate starts from the fallback, applies the change and writes the result. The expected bytes
// show sorted keys, four-space indentation, and the count written as a full integer beyond a
// double's exact range.
TEST_F(JsonFileStoreTest, FirstMutateCreatesTheFolderAndWritesSortedPrettyJson)
{
    auto store = makeStore();
    const auto changed = store->mutate([](Note& note) { note.count = 9'007'199'254'740'993; });
    ASSERT_TRUE(changed.has_value()) << changed.error().description().toStdString();
    EXPECT_EQ(changed->count, 9'007'199'254'740'993);

    const QByteArray text = contents(filePath());
    EXPECT_TRUE(text.contains("\n    \"at\": \"2026-01-01T00:00:00Z\",\n    \"colour\": \"red\",\n    \"count\": 9007199254740993,"))
        << text.constData();
    EXPECT_FALSE(text.contains("detail")) << "an absent optional field is left out";
    // A new store reading the same value confirms it reached the disk and was not only held in
    // memory.
    EXPECT_EQ(makeStore()->load(), *changed);
    EXPECT_EQ(filesInDirectory(), QStringList{"notes.json"}) << "no temporary file is left behind";
}

// The note is saved 1.5 seconds after the start but reads back at 1 second, so stored dates keep
// whole seconds only. Unknown keys such as later are skipped.
TEST_F(JsonFileStoreTest, RoundTripDropsFractionsOfSecondsAndIgnoresExtraKeys)
{
    Note note{"title", QString("detail"), noteStart.addMSecs(1500), Colour::green, 3};
    ASSERT_TRUE(makeStore()->save(note).has_value());
    note.at = noteStart.addSecs(1);
    EXPECT_EQ(makeStore()->load(), note);

    writeFile(R"({"title": "t", "at": "2026-01-01T00:00:00Z", "colour": "green", "count": 1, "later": [1, 2]})");
    EXPECT_EQ(makeStore()->load(), (Note{"t", std::nullopt, noteStart, Colour::green, 1}));
}

// Every unreadable form yields the fallback on both loads but logs one critical message, so the
// failure is reported once per store, not on every load.
TEST_F(JsonFileStoreTest, UnreadableFileIsLoggedOnceAndServesTheDefault)
{
    const struct { const char* problem; QByteArray contents; } cases[] = {
        {"malformed JSON", R"({"title": "t", )"},
        {"required key missing", R"({"at": "2026-01-01T00:00:00Z", "colour": "red", "count": 1})"},
        {"wrong type", R"({"title": 5, "at": "2026-01-01T00:00:00Z", "colour": "red", "count": 1})"},
        {"unknown raw value", R"({"title": "t", "at": "2026-01-01T00:00:00Z", "colour": "blue", "count": 1})"},
        {"fractional count", R"({"title": "t", "at": "2026-01-01T00:00:00Z", "colour": "red", "count": 1.5})"},
        {"not a date", R"({"title": "t", "at": "yesterday", "colour": "red", "count": 1})"},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        writeFile(c.contents);
        // A fresh capture per case, so each case's message count starts from zero.
        LogCapture log("com.tallowmere.app.persistence");
        auto store = makeStore();
        EXPECT_EQ(store->load(), fallback) << c.problem;
        EXPECT_EQ(store->load(), fallback) << c.problem;
        const QStringList errors = log.messages(QtCriticalMsg);
        ASSERT_EQ(errors.size(), 1) << c.problem;
        EXPECT_TRUE(errors.front().startsWith("Failed to decode notes.json: ")) << errors.front().toStdString();
        EXPECT_EQ(contents(filePath()), c.contents) << "loading never touches the file";
    }
}

// After a failed load the registry holds the path and problem at once, with no set-aside path yet.
// The first mutate renames the bad file with the clock's time, writes the new note and updates
// that entry, which calls the change handler a second time.
TEST_F(JsonFileStoreTest, UnreadableFileIsSetAsideBeforeTheFirstWrite)
{
    const QByteArray corrupt = R"({"title": "the user's note", "colour": "red"})";
    writeFile(corrupt);
    LogCapture log("com.tallowmere.app.persistence");
    int told = 0;
    m_unreadableFiles->setChangeHandler([&] { ++told; });
    auto store = makeStore();
    ASSERT_EQ(store->load(), fallback);
    // The window learns which file, and why, at once.
    ASSERT_EQ(m_unreadableFiles->files().size(), 1);
    EXPECT_EQ(m_unreadableFiles->files()[0].path, filePath());
    EXPECT_FALSE(m_unreadableFiles->files()[0].problem.isEmpty());
    EXPECT_EQ(m_unreadableFiles->files()[0].setAsidePath, std::nullopt);
    EXPECT_EQ(told, 1);

    const auto changed = store->mutate([](Note& note) { note.title = "new"; });
    ASSERT_TRUE(changed.has_value()) << changed.error().description().toStdString();

    // The suffix is the manual clock's time, one hour, one minute and one second after the start,
    // in compact UTC form.
    const QString aside = filePath() + ".unreadable-20260101T010101Z";
    EXPECT_EQ(contents(aside), corrupt);
    EXPECT_EQ(makeStore()->load().title, "new");
    EXPECT_TRUE(log.messages(QtWarningMsg).join('\n').contains(aside)) << "the log says where the file went";
    // And where it went.
    ASSERT_EQ(m_unreadableFiles->files().size(), 1);
    EXPECT_EQ(m_unreadableFiles->files()[0].setAsidePath, aside);
    EXPECT_EQ(told, 2);

    // Later writes leave the set-aside file alone.
    m_clock->advance(std::chrono::hours(1));
    // An hour later a save writes normally, and no second set-aside file appears.
    ASSERT_TRUE(store->save(fallback).has_value());
    EXPECT_EQ(filesInDirectory(), (QStringList{"notes.json", "notes.json.unreadable-20260101T010101Z"}));
}

// largestFile caps what may be read. Exactly 4096 bytes loads, while 4097 bytes is refused and the
// log names the byte count. The oversized file is then set aside like any unreadable file instead
// of being overwritten.
TEST_F(JsonFileStoreTest, AFileLargerThanItsKindAllowsIsNeitherReadNorLost)
{
    auto coding = noteCoding();
    coding.largestFile = 4096;
    // Builds a fresh store on each call, without a registry, so every load reads the file anew.
    const auto store = [&] { return JsonFileStore<Note>("notes.json", fallback, coding, JsonFileStoreOptions{directory(), m_clock}); };
    const QByteArray note = R"({"title": "from the file", "at": "2026-01-01T00:00:00Z", "colour": "green", "count": 1})";
    // Valid JSON either way: only the padding tells them apart.
    const QByteArray atTheBound = note + QByteArray(4096 - note.size(), ' ');
    const QByteArray overTheBound = atTheBound + ' ';

    writeFile(atTheBound);
    EXPECT_EQ(store().load().title, "from the file");

    writeFile(overTheBound);
    LogCapture log("com.tallowmere.app.persistence");
    auto large = store();
    EXPECT_EQ(large.load(), fallback);
    const QStringList errors = log.messages(QtCriticalMsg);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().startsWith("Failed to decode notes.json: the file holds 4097 bytes, more than the 4096"))
        << errors.front().toStdString();

    // Set aside as an unreadable file is, before anything replaces it.
    ASSERT_TRUE(large.save(fallback).has_value());
    EXPECT_EQ(contents(filePath() + ".unreadable-20260101T010101Z"), overTheBound);
    EXPECT_EQ(store().load(), fallback);
}

// A save with no earlier load still sets an unreadable file aside before writing.
TEST_F(JsonFileStoreTest, SaveWithoutAnEarlierLoadAlsoSetsAnUnreadableFileAside)
{
    writeFile("not json");
    ASSERT_TRUE(makeStore()->save(fallback).has_value());
    EXPECT_EQ(contents(filePath() + ".unreadable-20260101T010101Z"), "not json");
}

// A folder already holding the set-aside name makes the rename fail. The save then returns an
// error, writes nothing and leaves the bad file as it was. One second later the stamp differs, so
// the rename and the save succeed.
TEST_F(JsonFileStoreTest, WhenSettingAsideFailsNothingIsWritten)
{
    writeFile("not json");
    m_folder.makeFolder("data/Tallowmere/notes.json.unreadable-20260101T010101Z"); // the name is taken
    auto store = makeStore();
    store->load();

    const auto saved = store->save(Note{"new", std::nullopt, noteStart, Colour::green, 1});
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(contents(filePath()), "not json");
    EXPECT_EQ(store->load(), fallback);

    m_clock->advance(std::chrono::seconds(1));
    ASSERT_TRUE(store->save(fallback).has_value()) << "a later attempt under a new name succeeds";
    EXPECT_EQ(contents(filePath() + ".unreadable-20260101T010102Z"), "not json");
}

// The scoped FileSizeLimit of 16 makes the longer write fail with a file-system error. The file
// bytes, the served value and the folder listing all stay as they were.
TEST_F(JsonFileStoreTest, FailedWriteLosesNothing)
{
    auto store = makeStore();
    const Note kept{"kept", QString("every word"), noteStart, Colour::green, 7};
    ASSERT_TRUE(store->save(kept).has_value());
    const QByteArray before = contents(filePath());

    {
        FileSizeLimit limit(16);
        const auto changed = store->mutate([](Note& note) { note.title = "a title that makes the file longer"; });
        ASSERT_FALSE(changed.has_value());
        EXPECT_EQ(changed.error().platformError()->domain, PlatformError::Domain::FileSystem);
    }
    EXPECT_EQ(contents(filePath()), before);
    EXPECT_EQ(store->load(), kept) << "the store keeps serving what it held";
    EXPECT_EQ(filesInDirectory(), QStringList{"notes.json"});
}

// Encoding an invalid date fails before the disk is touched. The error names the file, and exactly
// one critical message beginning with Did not write is logged. Both this store and a fresh one
// still serve the kept note.
TEST_F(JsonFileStoreTest, ADocumentWithAnInvalidDateIsNeverWritten)
{
    auto store = makeStore();
    const Note kept{"kept", std::nullopt, noteStart, Colour::green, 7};
    ASSERT_TRUE(store->save(kept).has_value());
    const QByteArray before = contents(filePath());

    LogCapture log("com.tallowmere.app.persistence");
    const auto changed = store->mutate([](Note& note) { note.at = QDateTime(); });
    ASSERT_FALSE(changed.has_value());
    EXPECT_TRUE(changed.error().description().contains("notes.json")) << changed.error().description().toStdString();
    EXPECT_EQ(contents(filePath()), before);
    EXPECT_EQ(store->load(), kept);
    EXPECT_EQ(makeStore()->load(), kept) << "the next start still reads the file";
    const QStringList errors = log.messages(QtCriticalMsg);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith("Did not write notes.json")) << errors.first().toStdString();

    // Nor does it set an unreadable file aside: nothing at all changes.
    const QString unreadable = writeFile("{ not json");
    auto fresh = makeStore();
    ASSERT_FALSE(fresh->save(Note{"t", std::nullopt, QDateTime(), Colour::red, 0}).has_value());
    EXPECT_EQ(contents(unreadable), "{ not json");
    EXPECT_EQ(filesInDirectory(), QStringList{"notes.json"});
}

// A plain file called data blocks creation of the store's folder, so save fails with an error
// naming that directory.
TEST_F(JsonFileStoreTest, FolderThatCannotBeCreatedFailsTheSave)
{
    m_folder.write("data", "a file where the folder should be");
    auto store = makeStore();
    const auto saved = store->save(fallback);
    ASSERT_FALSE(saved.has_value());
    EXPECT_TRUE(saved.error().description().contains(directory())) << saved.error().description().toStdString();
}

// Four threads each run 25 increments through mutate. A final count of 100, both in memory and in
// a fresh store, shows that no increment was lost to interleaved calls.
TEST_F(JsonFileStoreTest, ConcurrentMutationsAreNeverLost)
{
    auto store = makeStore();
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&] {
            for (int step = 0; step < 25; ++step)
                ASSERT_TRUE(store->mutate([](Note& note) { ++note.count; }).has_value());
        });
    }
    // Clearing the vector joins every jthread before the counts are read.
    threads.clear();
    EXPECT_EQ(store->load().count, 100);
    EXPECT_EQ(makeStore()->load().count, 100);
}

// jsonListCoding turns an element coder into a coding for a whole list. A list with one bad
// element, a non-object element, or an object in place of the array loads as the empty fallback
// and logs one critical message.
TEST_F(JsonFileStoreTest, ListDocumentsDecodeEveryElementStrictly)
{
    struct Entry {
        QString name;
        bool operator==(const Entry&) const = default;
    };
    const auto coding = jsonListCoding<Entry>(
        [](const Entry& entry) { return QJsonObject{{"name", entry.name}}; },
        [](const QJsonObject& object) -> std::expected<Entry, QString> {
            Json::ObjectReader reader(object);
            Entry entry{reader.string("name")};
            if (!reader.ok())
                return std::unexpected(reader.error());
            return entry;
        });
    const JsonFileStoreOptions options{directory(), m_clock};
    JsonFileStore<std::vector<Entry>> store("list.json", {}, coding, options);
    ASSERT_TRUE(store.save({{"a"}, {"b"}}).has_value());
    EXPECT_EQ(JsonFileStore<std::vector<Entry>>("list.json", {}, coding, options).load(), (std::vector<Entry>{{"a"}, {"b"}}));

    for (const QByteArray& bad : {QByteArray(R"([{"name": "a"}, {"nom": "b"}])"), QByteArray(R"([{"name": "a"}, 3])"),
                                 QByteArray(R"({"name": "a"})")}) {
        m_folder.write("data/Tallowmere/list.json", bad);
        LogCapture log("com.tallowmere.app.persistence");
        EXPECT_TRUE(JsonFileStore<std::vector<Entry>>("list.json", {}, coding, options).load().empty()) << bad.constData();
        EXPECT_EQ(log.messages(QtCriticalMsg).size(), 1);
    }
}

// Needs XDG_DATA_HOME set for the test run. Both paths are derived from it, and computing them
// creates no folder.
TEST(ApplicationSupport, FolderIsTallowmereInTheUserDataFolder)
{
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_FALSE(data.isEmpty());
    EXPECT_EQ(ApplicationSupport::directory(), data + "/Tallowmere");
    EXPECT_EQ(ApplicationSupport::recoveryVaultDirectory(), data + "/Tallowmere/Recovery");
    EXPECT_FALSE(QFileInfo::exists(ApplicationSupport::directory())) << "reading the folder creates nothing";
}

// ensureDirectory returns the path on success, creating missing parents, and succeeds again when
// the folder already exists. It fails when the path is a file or lies beneath one.
TEST(ApplicationSupport, EnsureDirectoryCreatesParentsAndAcceptsAnExistingFolder)
{
    TemporaryFolder folder;
    const QString nested = folder.filePath("a/b/c");
    EXPECT_EQ(ApplicationSupport::ensureDirectory(nested), nested);
    EXPECT_TRUE(QFileInfo(nested).isDir());
    EXPECT_EQ(ApplicationSupport::ensureDirectory(nested), nested);

    folder.write("file", "x");
    EXPECT_FALSE(ApplicationSupport::ensureDirectory(folder.filePath("file")).has_value());
    EXPECT_FALSE(ApplicationSupport::ensureDirectory(folder.filePath("file/below")).has_value());
}

} // namespace
