/*
 * Checks how typed gibibyte amounts become byte counts, and how a GibibyteSetting bound to a
 * SettingsStore key commits, refuses or shows them. TypedGibibytes::read turns text into a kind
 * plus an exact byte count. GibibyteSetting is given a store through setSettings and a key through
 * setKey before commit or text are used; it writes accepted amounts and keeps a refusal message
 * for amounts too large. Each store is built from a JSON file in a temporary folder, so a second
 * store built from the same path shows what was persisted.
 */
#include "Features/Preferences/GibibyteSetting.h"
#include "Features/Preferences/TypedGibibytes.h"
#include "Persistence/SettingsStore.h"
#include "Support/TemporaryFolder.h"

#include <QFile>
#include <QLocale>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

namespace {

// This is 2^30 bytes. Each expected count below is whole gibibytes times this, plus the fraction's
// bytes rounded to the nearest one: 0.9 × 1,073,741,824 = 966,367,641.6 becomes 966,367,642.
constexpr qint64 oneGibibyte = 1'073'741'824;

// One row of the read table. The byte count is 0 whenever the kind is not bytes.
struct TypedAmountCase {
    const char* typed;
    TypedGibibytes::Kind kind;
    qint64 bytes;
};

using Kind = TypedGibibytes::Kind;

// Past 2^53 bytes a double misses whole bytes; these are worked out on the digits.
const TypedAmountCase typedAmounts[] = {
    {"40", Kind::bytes, 40 * oneGibibyte},
    {"1.5", Kind::bytes, 1'610'612'736},
    {"-5", Kind::bytes, -5 * oneGibibyte},
    {"0.1", Kind::bytes, 107'374'182},
    {"8388608.1", Kind::bytes, 8'388'608 * oneGibibyte + 107'374'182},
    {"8589934591.9", Kind::bytes, 8'589'934'591 * oneGibibyte + 966'367'642},
    {"1e3", Kind::bytes, 1000 * oneGibibyte},
    {"8589934592", Kind::tooLarge, 0},
    {"9999999999", Kind::tooLarge, 0},
    {"-9999999999", Kind::tooLarge, 0},
    {"1e12", Kind::tooLarge, 0},
    {"abc", Kind::notANumber, 0},
    {"", Kind::notANumber, 0},
};


} // namespace

class GibibyteSettingTest : public ::testing::Test {
protected:
    QString settingsPath() const { return m_folder.filePath("Tallowmere.json"); }
    // Each call reads the settings file anew, so a store made after a commit shows only what
    // reached disk.
    std::unique_ptr<SettingsStore> makeStore() const { return std::make_unique<SettingsStore>(SettingsStore::defaultsAt(settingsPath())); }
    QByteArray storedFile() const
    {
        QFile file(settingsPath());
        // A file that cannot be opened, or is not written yet, reads as empty, so the before and
        // after comparison still holds when no file exists.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TemporaryFolder m_folder;
};

TEST(TypedGibibytes, ReadsEveryAmountThatFitsToTheByteAndNoOtherAmount)
{
    for (const TypedAmountCase& amount : typedAmounts) {
        const TypedGibibytes read = TypedGibibytes::read(QString::fromLatin1(amount.typed));
        // The typed text is streamed into each failure message so that a failing row names itself.
        EXPECT_EQ(read.kind, amount.kind) << amount.typed;
        EXPECT_EQ(read.bytes, amount.bytes) << amount.typed;
    }
}

TEST_F(GibibyteSettingTest, AnAmountTooLargeIsRefusedWithTheReasonAndNothingIsWritten)
{
    for (const char* key : {"warningAbsoluteBytes", "criticalAbsoluteBytes", "growthAbsoluteBytes"}) {
        auto store = makeStore();
        GibibyteSetting setting;
        setting.setSettings(store.get());
        setting.setKey(QString::fromLatin1(key));
        const qint64 before = store->property(key).toLongLong();
        const QByteArray fileBefore = storedFile();

        // 9,999,999,999 GiB cannot be stored, since even 8,589,934,592 GiB is 2^33 × 2^30 = 2^63
        // bytes, one past the qint64 maximum.
        setting.commit(QStringLiteral("9999999999"));
        EXPECT_EQ(store->property(key).toLongLong(), before) << key;
        EXPECT_EQ(storedFile(), fileBefore) << key;
        // The limit is formatted in the current locale, so the test builds the expected text the
        // same way.
        EXPECT_EQ(setting.refusal(), QStringLiteral("Too large to store: enter less than %1 GiB.").arg(QLocale().toString(8'589'934'592LL)));

        // The next amount that fits is stored and takes the reason away.
        setting.commit(QStringLiteral("2"));
        EXPECT_EQ(store->property(key).toLongLong(), 2 * oneGibibyte) << key;
        EXPECT_TRUE(setting.refusal().isEmpty());
    }
}

TEST_F(GibibyteSettingTest, ALargeAmountIsStoredToTheByteAndReadBackSo)
{
    // (2^33 − 1) GiB plus 0.9 GiB is 2^63 − 2^30 + 966,367,642 = 9,223,372,036,747,401,626 bytes,
    // well above 2^53.
    const qint64 expected = 8'589'934'591 * oneGibibyte + 966'367'642;
    {
        auto store = makeStore();
        GibibyteSetting setting;
        setting.setSettings(store.get());
        setting.setKey(QStringLiteral("warningAbsoluteBytes"));
        QSignalSpy shown(&setting, &GibibyteSetting::textChanged);
        setting.commit(QStringLiteral("8589934591.9"));
        EXPECT_EQ(store->warningAbsoluteBytes(), expected);
        // One commit emits textChanged exactly once.
        EXPECT_EQ(shown.count(), 1);
        EXPECT_EQ(setting.text(), QLocale().toString(8589934591.9, 'f', 1));
        // The exact count must appear as an integer in the JSON text, not as a rounded floating
        // value.
        EXPECT_TRUE(storedFile().contains("9223372036747401626")) << storedFile().constData();
    }
    auto reread = makeStore();
    EXPECT_EQ(reread->warningAbsoluteBytes(), expected);

    // The largest count there is shows without turning negative, and is left as it is by a field
    // that only shows it.
    reread->setGrowthAbsoluteBytes(std::numeric_limits<qint64>::max());
    GibibyteSetting growth;
    growth.setSettings(reread.get());
    growth.setKey(QStringLiteral("growthAbsoluteBytes"));
    // qint64's maximum, 2^63 − 1 bytes, is just under 2^33 GiB, so it shows rounded to
    // 8,589,934,592 with no decimals.
    EXPECT_EQ(growth.text(), QLocale().toString(8589934592.0, 'f', 0));
    // Unlike an amount too large, text that is not a number changes nothing and sets no refusal.
    growth.commit(QStringLiteral("not a number"));
    EXPECT_EQ(reread->growthAbsoluteBytes(), std::numeric_limits<qint64>::max());
    EXPECT_TRUE(growth.refusal().isEmpty());
}
