// Cleanup: a UTC stamp and a repository name cut down to a branch component git accepts.
#include "Services/Cleanup/RecoveryBranchNaming.h"

#include <QTextBoundaryFinder>
#include <QTimeZone>

namespace {

bool isCopied(QStringView character)
{
    if (character.size() != 1)
        return false;
    const char16_t c = character.front().unicode();
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_'
        || c == u'.';
}

} // namespace

QString RecoveryBranchNaming::branchName(const QString& prefix, const QString& repository, const QDateTime& date)
{
    // Built from the UTC fields directly: Western digits and UTC whatever the user's locale and zone.
    const QDateTime utc = date.toTimeZone(QTimeZone::utc());
    const QDate day = utc.date();
    const QTime time = utc.time();
    const QString stamp = QStringLiteral("%1%2%3-%4%5%6")
                              .arg(day.year(), 4, 10, QLatin1Char('0'))
                              .arg(day.month(), 2, 10, QLatin1Char('0'))
                              .arg(day.day(), 2, 10, QLatin1Char('0'))
                              .arg(time.hour(), 2, 10, QLatin1Char('0'))
                              .arg(time.minute(), 2, 10, QLatin1Char('0'))
                              .arg(time.second(), 2, 10, QLatin1Char('0'));
    return prefix + QLatin1Char('/') + sanitize(repository) + QLatin1Char('/') + stamp;
}

QString RecoveryBranchNaming::sanitize(const QString& text)
{
    QString output;
    bool lastWasReplacement = false;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = graphemes.toNextBoundary();
        if (end < 0)
            end = text.size();
        const QStringView character = QStringView(text).sliced(start, end - start);
        if (isCopied(character)) {
            output.append(character);
            lastWasReplacement = false;
        } else if (!lastWasReplacement) {
            output.append(QLatin1Char('-'));
            lastWasReplacement = true;
        }
        start = end;
    }

    // git refuses ".." anywhere in a reference name.
    while (output.contains(QLatin1String("..")))
        output.replace(QLatin1String(".."), QLatin1String("."));
    const auto isTrimmed = [](QChar c) { return c == QLatin1Char('-') || c == QLatin1Char('.'); };
    while (!output.isEmpty() && isTrimmed(output.front()))
        output.remove(0, 1);
    while (!output.isEmpty() && isTrimmed(output.back()))
        output.chop(1);
    output = output.left(60);
    // git refuses a component ending in ".lock", however many there are and wherever the cut fell.
    while (output.endsWith(QLatin1String(".lock")))
        output.chop(5);
    if (output.isEmpty())
        return QStringLiteral("worktree");
    return output;
}
