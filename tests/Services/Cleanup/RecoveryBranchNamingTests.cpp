/*
 * Pins down how RecoveryBranchNaming turns a repository name into a branch-name component, cuts it
 * to length and builds prefix/component/stamp names. The names are checked against fixed
 * expectations and against git check-ref-format.
 */
#include "Services/Cleanup/RecoveryBranchNaming.h"
#include "Support/GitSandbox.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(RecoveryBranchNaming, SanitizesTheRepositoryComponent)
{
    // Each other character becomes a hyphen, and a run of them becomes one hyphen; hyphens already
    // in the name are kept. So "a  b" gives a-b but "a - b" gives a---b. Leading and trailing dots
    // and hyphens go, as do .lock endings, however many, and doubled dots. A name left empty falls
    // back to worktree. An accented letter is dropped whole, with its base letter when the accent
    // combines, while a character outside the basic plane becomes a hyphen.
    const std::vector<std::pair<QString, QString>> cases{
        {"My App!", "My-App"},
        {"", "worktree"},
        {"--..!!", "worktree"},
        {QString::fromUtf8("abc\xC3\xA9"), "abc"},             // a precomposed accented letter
        {QString::fromUtf8("abce\xCC\x81"), "abc"},            // e with a combining accent: one character of two scalars
        {QString::fromUtf8("a\xF0\x9F\x98\x80" "b"), "a-b"},   // outside the basic plane
        {"a - b", "a---b"},
        {"a  b", "a-b"},
        {"repo.lock", "repo"},
        {"repo.lock.lock", "repo"},
        {"a..b", "a.b"},
        {"a...b..lock", "a.b"},
        {"repo-.lock", "repo-"},
        {".lock", "lock"},
        {".abc", "abc"},
        {"--word--", "word"},
        {"under_score.v2", "under_score.v2"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(RecoveryBranchNaming::sanitize(input), expected) << input.toStdString();
}

TEST(RecoveryBranchNaming, CutsTheComponentAtSixtyCharacters)
{
    const QString seventy = QString("a").repeated(70);
    EXPECT_EQ(RecoveryBranchNaming::sanitize(seventy), QString("a").repeated(60));
    const QString hyphenAtSixty = QString("a").repeated(59) + "-" + QString("b").repeated(10);
    // The cut can leave a hyphen at the end: 59 a's and the hyphen fill the sixty.
    EXPECT_EQ(RecoveryBranchNaming::sanitize(hyphenAtSixty), QString("a").repeated(59) + "-");
}

TEST(RecoveryBranchNaming, EveryNameIsOneGitAccepts)
{
    const QString fiftyFive = QString("a").repeated(55);
    const QString names[]{
        "a..b", "X.lock.lock", "..", "...lock", "a.lock.lock.lock", ".lock.lock", "lock.lock", "a@{1}", "@",
        "a/b", "a\tb\x01", "~^:?*[\\ ", "-leading", "trailing.", "x.-.lock", "a.b.lock.", "a-.lock.lock",
        fiftyFive + ".lock" + "tail", fiftyFive + "..lock", QString("a").repeated(59) + ".b",
        QString::fromUtf8("caf\xC3\xA9.lock"), QString("x").repeated(200) + ".lock",
    };
    const QDateTime date(QDate(2026, 3, 7), QTime(23, 5, 9), QTimeZone::utc());
    GitSandbox sandbox;
    for (const QString& repository : names) {
        const QString name = RecoveryBranchNaming::branchName("tallowmere/recovery", repository, date);
        // check-ref-format --branch prints the name back only when git accepts it, so any
        // rewritten or refused name fails the comparison.
        const QByteArray checked = sandbox.git(sandbox.path(), {"check-ref-format", "--branch", name});
        EXPECT_EQ(QString::fromUtf8(checked).trimmed(), name) << repository.toStdString() << " gave " << name.toStdString();
    }
}

TEST(RecoveryBranchNaming, NameUsesTheUntouchedPrefixAndAUtcStamp)
{
    const QDateTime date(QDate(2026, 3, 7), QTime(23, 5, 9), QTimeZone::utc());
    EXPECT_EQ(RecoveryBranchNaming::branchName("tallowmere/recovery", "My App!", date),
              "tallowmere/recovery/My-App/20260307-230509");
    // The prefix is used as given, so a trailing slash in it gives a double slash.
    EXPECT_EQ(RecoveryBranchNaming::branchName("pre/", "r", date), "pre//r/20260307-230509");
    // The same instant given in UTC+5 is still stamped as 23:05:09 UTC.
    EXPECT_EQ(RecoveryBranchNaming::branchName("p", "r", date.toTimeZone(QTimeZone(5 * 3600))), "p/r/20260307-230509");
}

TEST(RecoveryBranchNaming, StampIgnoresTheUsersTimeZoneAndLocale)
{
    const QByteArray oldZone = qgetenv("TZ");
    qputenv("TZ", "Asia/Kolkata");
    tzset();
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QDateTime date(QDate(2026, 12, 31), QTime(22, 0, 0), QTimeZone::utc());
    // In Kolkata (UTC+5:30) this local time is 03:30 on 1 January 2027, and an Arabic locale
    // writes other digits. The stamp must still be UTC with ASCII digits.
    const QString name = RecoveryBranchNaming::branchName("x", "r", date.toLocalTime());
    // Zone and locale are restored before the check so that later tests run under the process's
    // own settings.
    QLocale::setDefault(QLocale::system());
    if (oldZone.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldZone);
    tzset();
    EXPECT_EQ(name, "x/r/20261231-220000");
}

} // namespace
